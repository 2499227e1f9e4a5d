#include "XdgPaths.h"

#include "PrivateFolder.h"

#include <QDir>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

// The base-directory rules ignore a variable that is empty or relative. Only a
// leading slash counts: Qt would also take ":name", a resource path, as absolute.
QString fromEnvironment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    if (value.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(value);
    return fallback;
}

// The reentrant look-ups: getpwnam and getpwuid share one static buffer, and
// tilde expansion may run on a worker thread.
QString homeFromEntry(int found, const struct passwd *entry)
{
    if (found != 0 || !entry || !entry->pw_dir || !*entry->pw_dir)
        return {};
    return QFile::decodeName(entry->pw_dir);
}

QString homeOfUser(const QByteArray &name)
{
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *result = nullptr;
    const int found = ::getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &result);
    return homeFromEntry(found, result);
}

QString homeOfCurrentUser()
{
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *result = nullptr;
    const int found = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result);
    return homeFromEntry(found, result);
}

// A home of "/" and a rest of "/x" make "/x", not "//x".
QString joined(const QString &folder, const QString &rest)
{
    if (folder.endsWith(QLatin1Char('/')) && rest.startsWith(QLatin1Char('/')))
        return folder.chopped(1) + rest;
    return folder + rest;
}

}

namespace XdgPaths {

QString home()
{
    const QString fromEnvironment = qEnvironmentVariable("HOME");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    // A service or a cleared environment may have no HOME; the account entry
    // still names it, where Qt would answer "/".
    const QString fromAccount = homeOfCurrentUser();
    return fromAccount.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(fromAccount);
}

QString dataHome()
{
    return fromEnvironment("XDG_DATA_HOME", joined(home(), QStringLiteral("/.local/share")));
}

QString configHome()
{
    return fromEnvironment("XDG_CONFIG_HOME", joined(home(), QStringLiteral("/.config")));
}

QString stateHome()
{
    return fromEnvironment("XDG_STATE_HOME", joined(home(), QStringLiteral("/.local/state")));
}

QString cacheHome()
{
    return fromEnvironment("XDG_CACHE_HOME", joined(home(), QStringLiteral("/.cache")));
}

QString runtimeDir()
{
    const QString dir = fromEnvironment("XDG_RUNTIME_DIR", QString());
    if (dir.isEmpty())
        return {};
    // Only a folder of our own that nobody else can enter is fit for
    // temporary files.
    if (!isPrivateFolder(dir, OthersMay::nothing))
        return {};
    return dir;
}

QString imletDataFolder()
{
    return joined(dataHome(), QStringLiteral("/Imlet"));
}

QString formerDataFolder()
{
    return joined(dataHome(), QStringLiteral("/Tillerbook"));
}

QString imletConfigFolder()
{
    return joined(configHome(), QStringLiteral("/Imlet"));
}

QString imletLogsFolder()
{
    return joined(stateHome(), QStringLiteral("/Imlet/Logs"));
}

QString expandTilde(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return joined(home(), rest);
    const QString folder = homeOfUser(QFile::encodeName(user));
    if (folder.isEmpty())
        return path;
    return joined(folder, rest);
}

}
