#include "DesktopOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

class SystemOpener final : public DesktopOpener
{
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }

    bool revealFile(const QString &path) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        return DesktopOpener::revealFile(path);
    }
};

DesktopOpener *s_override = nullptr;

}

bool DesktopOpener::runInTerminal(const QString &script)
{
    // Debian's alternatives name the user's terminal; the script goes to it as
    // one argument, never through a shell.
    const QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    if (terminal.isEmpty())
        return false;
    return QProcess::startDetached(terminal, {QStringLiteral("-e"), script});
}

bool DesktopOpener::revealFile(const QString &path)
{
    return openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

DesktopOpener &DesktopOpener::shared()
{
    static SystemOpener system;
    return s_override ? *s_override : system;
}

void DesktopOpener::setShared(DesktopOpener *opener)
{
    s_override = opener;
}
