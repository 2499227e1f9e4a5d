#include "QmlEngineSetup.h"

#include <QQmlEngine>

void setUpQmlEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
}
