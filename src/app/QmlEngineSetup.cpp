#include "QmlEngineSetup.h"

#include "DocumentPreviewImages.h"

#include <QQmlEngine>

void setUpQmlEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QLatin1String(DocumentPreviewImages::kProviderId), new DocumentPreviewImages);
}
