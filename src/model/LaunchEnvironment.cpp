#include "LaunchEnvironment.h"

#include "LoginShell.h"
#include "XdgPaths.h"

#include <QFutureWatcher>
#include <QObject>
#include <QProcessEnvironment>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// What the shell runs: a login, interactive shell reads the same start-up
// files as the user's terminal, and env -0 keeps values with line breaks whole.
const QStringList kCaptureArguments = {
    QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("-c"), QStringLiteral("/usr/bin/env -0"),
};

}

std::optional<EnvironmentMap> captureLoginEnvironment()
{
    return captureLoginEnvironment(LoginShell::path(), kLoginCaptureLimit);
}

std::optional<EnvironmentMap> captureLoginEnvironment(const QString &shell, std::chrono::milliseconds limit)
{
    const LoginShell::Result result = LoginShell::run(shell, kCaptureArguments, limit);
    if (!result.succeeded())
        return std::nullopt;
    return loginEnvironmentFromOutput(result.output);
}

std::optional<EnvironmentMap> loginEnvironmentFromOutput(const QByteArray &output)
{
    EnvironmentMap environment;
    const QList<QByteArray> pieces = output.split('\0');
    for (const QByteArray &piece : pieces) {
        if (piece.isEmpty())
            continue;
        const QString entry = QString::fromUtf8(piece);
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    if (!environment.contains(QStringLiteral("PATH")))
        return std::nullopt;
    return managedRunEnvironment(std::move(environment));
}

EnvironmentMap fallbackLaunchEnvironment()
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    EnvironmentMap environment;
    const QStringList names = system.keys();
    for (const QString &name : names)
        environment.insert(name, system.value(name));
    return fallbackLaunchEnvironment(environment);
}

EnvironmentMap fallbackLaunchEnvironment(const EnvironmentMap &processEnvironment)
{
    EnvironmentMap environment = processEnvironment;
    // An empty PATH is taken as none: joined as it stands, its empty first
    // entry would put the working folder in front of every program.
    QString path = environment.value(QStringLiteral("PATH"));
    if (path.isEmpty())
        path = kDefaultSearchPath;
    QString home = environment.value(QStringLiteral("HOME"));
    if (home.isEmpty())
        home = XdgPaths::home();
    if (home.endsWith(QLatin1Char('/')))
        home.chop(1);
    // Where pip, pipx, cargo installs and hand-built tools put programs when
    // the app was started without the user's profile.
    const QStringList added = {
        home + QStringLiteral("/.local/bin"), QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/local/sbin"),
    };
    environment.insert(QStringLiteral("PATH"), path + QLatin1Char(':') + added.join(QLatin1Char(':')));
    return managedRunEnvironment(std::move(environment));
}

EnvironmentMap managedRunEnvironment(EnvironmentMap environment)
{
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    environment.insert(QStringLiteral("IMLET_MANAGED"), QStringLiteral("1"));
    static const char *const kRemoved[] = {
        // The shell's own bookkeeping, which would be wrong in the script's folder.
        "SHLVL", "_", "OLDPWD", "PWD",
        // Markers of AI tools: a script that sees them believes it runs inside
        // the tool and changes how it behaves.
        "CLAUDECODE", "CODEX_THREAD_ID", "GEMINI_CLI", "OPENCODE",
    };
    for (const char *name : kRemoved)
        environment.remove(QString::fromLatin1(name));
    return environment;
}

EnvironmentMap startEnvironment(const std::optional<EnvironmentMap> &launchEnvironment, std::optional<int> port)
{
    EnvironmentMap environment = launchEnvironment ? *launchEnvironment : fallbackLaunchEnvironment();
    if (port)
        environment.insert(QStringLiteral("PORT"), QString::number(*port));
    return environment;
}

void captureLoginEnvironmentInBackground(QObject *receiver, CaptureResultHandler done, Capture capture,
                                         QThreadPool *pool)
{
    if (!capture)
        capture = [] { return captureLoginEnvironment(); };
    if (!pool)
        pool = QThreadPool::globalInstance();
    // The watcher lives and dies with the receiver, so a result that arrives
    // after the receiver has gone is dropped instead of delivered to nothing.
    auto *watcher = new QFutureWatcher<std::optional<EnvironmentMap>>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver, [watcher, done = std::move(done)] {
        const std::optional<EnvironmentMap> result = watcher->future().result();
        watcher->deleteLater();
        done(result);
    });
    watcher->setFuture(QtConcurrent::run(pool, std::move(capture)));
}
