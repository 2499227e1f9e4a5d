#include "XdgPaths.h"

#include <QDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The base-directory rules ignore a variable that is empty or relative.
QString fromEnvironment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return fallback;
}

}

namespace XdgPaths {

QString home()
{
    return QDir::homePath();
}

QString dataHome()
{
    return fromEnvironment("XDG_DATA_HOME", home() + QStringLiteral("/.local/share"));
}

QString configHome()
{
    return fromEnvironment("XDG_CONFIG_HOME", home() + QStringLiteral("/.config"));
}

QString stateHome()
{
    return fromEnvironment("XDG_STATE_HOME", home() + QStringLiteral("/.local/state"));
}

QString cacheHome()
{
    return fromEnvironment("XDG_CACHE_HOME", home() + QStringLiteral("/.cache"));
}

QString runtimeDir()
{
    const QString dir = fromEnvironment("XDG_RUNTIME_DIR", QString());
    if (dir.isEmpty())
        return {};
    // Only a folder of our own that nobody else can enter is fit for
    // temporary files.
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return {};
    return dir;
}

QString imletDataFolder()
{
    return dataHome() + QStringLiteral("/Imlet");
}

QString formerDataFolder()
{
    return dataHome() + QStringLiteral("/Tillerbook");
}

QString imletConfigFolder()
{
    return configHome() + QStringLiteral("/Imlet");
}

QString imletLogsFolder()
{
    return stateHome() + QStringLiteral("/Imlet/Logs");
}

QString expandTilde(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return home() + rest;
    const struct passwd *entry = ::getpwnam(QFile::encodeName(user).constData());
    if (!entry || !entry->pw_dir)
        return path;
    return QFile::decodeName(entry->pw_dir) + rest;
}

}
