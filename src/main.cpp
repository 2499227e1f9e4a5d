#include "AppDelegate.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ImletPlugin)

int main(int argc, char *argv[])
{
    // A later launch hands its links to the running Imlet before anything of
    // the GUI is made, so it needs no display.
    {
        QCoreApplication probe(argc, argv);
        if (const std::optional<int> status = SingleInstance::handOffBeforeLaunch(QCoreApplication::arguments().mid(1)))
            return *status;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Imlet"));
    QApplication::setApplicationVersion(QStringLiteral(IMLET_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Imlet"));
    QApplication::setDesktopFileName(QStringLiteral("imlet"));
    // Closing or hiding the last window leaves Imlet running; only a quit
    // ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        QQuickStyle::setStyle(QStringLiteral("Fusion"));

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    AppDelegate delegate;
    if (const auto exitStatus = delegate.claimInstance(arguments))
        return *exitStatus;
    if (!delegate.didFinishLaunching(arguments))
        return 1;
    return app.exec();
}
