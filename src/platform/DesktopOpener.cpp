#include "DesktopOpener.h"

#include "TestLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace {

const char *const kFileManagerService = "org.freedesktop.FileManager1";
// As long as the bus itself waits for a service it starts.
constexpr int kFileManagerWait = 25000;

class SystemOpener final : public DesktopOpener
{
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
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
    bool log(const QString &line) { return appendTestLogLine(m_logPath, line); }

    QString m_logPath;
};

DesktopOpener *s_override = nullptr;

}

bool DesktopOpener::runInTerminal(const QString &script)
{
    // Debian's alternatives name the user's terminal; the script goes to it as
    // one argument, never through a shell. The wrappers behind the
    // alternative split a lone -e argument at its spaces, so more than one
    // always follows.
    const QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    if (terminal.isEmpty())
        return false;
    return QProcess::startDetached(terminal,
                                   {QStringLiteral("-e"), QStringLiteral("/bin/bash"), QStringLiteral("-l"), script});
}

bool DesktopOpener::revealFile(const QString &path)
{
    const QString parent = QFileInfo(path).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return openUrl(QUrl::fromLocalFile(parent));

    // The file manager may first have to be started by the bus, which takes
    // longer than the window should wait; its answer comes later, and only a
    // failed call falls back to the folder.
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kFileManagerService),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QString::fromLatin1(kFileManagerService),
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerWait));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this, parent](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (w->isError())
            openUrl(QUrl::fromLocalFile(parent));
    });
    return true;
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
