#include "DesktopOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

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

// Stands in for the desktop in tests that run the real application, which
// must not open a browser or a file manager on the machine that runs them.
class LoggingOpener final : public DesktopOpener
{
public:
    explicit LoggingOpener(QString logPath)
        : m_logPath(std::move(logPath))
    {
    }

    bool openUrl(const QUrl &url) override { return log("open " + url.toString(QUrl::FullyEncoded)); }
    bool revealFile(const QString &path) override { return log("reveal " + path); }
    bool runInTerminal(const QString &script) override { return log("terminal " + script); }

private:
    bool log(const QString &line)
    {
        QFile file(m_logPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return file.write((line + QLatin1Char('\n')).toUtf8()) >= 0;
    }

    QString m_logPath;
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
    static const std::unique_ptr<LoggingOpener> logging = qEnvironmentVariableIsEmpty(kTestLogVariable)
        ? nullptr
        : std::make_unique<LoggingOpener>(qEnvironmentVariable(kTestLogVariable));
    if (s_override)
        return *s_override;
    return logging ? static_cast<DesktopOpener &>(*logging) : system;
}

void DesktopOpener::setShared(DesktopOpener *opener)
{
    s_override = opener;
}
