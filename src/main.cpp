#include "app/QmlEngineSetup.h"
#include "model/RegistryStore.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ImletPlugin)

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Imlet"));
    QApplication::setOrganizationName(QStringLiteral("Imlet"));
    QApplication::setDesktopFileName(QStringLiteral("imlet"));
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        QQuickStyle::setStyle(QStringLiteral("Fusion"));

    TerminationSignals termination;
    RegistryStore store(RegistryStore::defaultRegistryPath());

    QQmlApplicationEngine engine;
    setUpQmlEngine(engine);
    engine.setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)}});
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Imlet/app/MainWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
