/*
 * Builds a throwaway set of installed applications under one root and points PATH, XDG_DATA_DIRS
 * and XDG_DATA_HOME at it while the object lives. The constructor saves the three variables before
 * replacing them, addEntry and addProgram write into the folders they name, and the destructor
 * puts the old values back.
 */
#include "FakeApps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// An unset variable gives nullopt, distinct from one set to an empty text, so restore can tell
// whether to unset it or set it.
std::optional<QByteArray> saved(const char *name)
{
    return qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
}

void restore(const char *name, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

QString write(const QString &path, const QByteArray &content, mode_t mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    // The mode is set by chmod afterwards, so the umask cannot narrow it and a script ends up with
    // exactly 0755.
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

}

FakeApps::FakeApps(const QString &root)
    : m_root(root)
    , m_savedPath(saved("PATH"))
    , m_savedDataDirs(saved("XDG_DATA_DIRS"))
    , m_savedDataHome(saved("XDG_DATA_HOME"))
{
    QDir().mkpath(dataFolder() + QStringLiteral("/applications"));
    QDir().mkpath(userDataFolder() + QStringLiteral("/applications"));
    QDir().mkpath(binFolder());
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dataFolder()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(userDataFolder()));
    // Scripts inherit this PATH too, so one that calls a tool outside binFolder needs its full
    // path.
    qputenv("PATH", QFile::encodeName(binFolder()));
}

FakeApps::~FakeApps()
{
    restore("PATH", m_savedPath);
    restore("XDG_DATA_DIRS", m_savedDataDirs);
    restore("XDG_DATA_HOME", m_savedDataHome);
}

QString FakeApps::addEntry(const QString &id, const QString &name, const QString &exec, const QStringList &moreLines,
                           Place place)
{
    const QString folder = place == Place::system ? dataFolder() : userDataFolder();
    QStringList lines{QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
                      QStringLiteral("Name=") + name, QStringLiteral("Exec=") + exec};
    lines << moreLines;
    return write(folder + QStringLiteral("/applications/") + id, (lines.join(QLatin1Char('\n')) + '\n').toUtf8(),
                 0644);
}

QString FakeApps::addProgram(const QString &name, const QByteArray &script)
{
    return write(binFolder() + QLatin1Char('/') + name, script, 0755);
}
