/*
 * Points the environment of one test into a temporary folder and restores it afterwards. SetUp
 * changes each variable through setVariable, which keeps the earlier value in m_saved for TearDown
 * to put back. The path helpers read the environment at each call instead of a stored path, so
 * they give sandbox paths only between SetUp and TearDown.
 */
#include "Sandbox.h"

#include "RegistryCodec.h"
#include "Timestamp.h"
#include "Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {
const char *const kVariables[] = {
    "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
    "IMLET_REGISTRY", "TILLERBOOK_REGISTRY",
};
}

void Sandbox::setVariable(const char *name, const std::optional<QByteArray> &value)
{
    // Only the first change of a variable saves its value; saving again would make TearDown
    // restore a sandbox value. Nothing saved as the value means the variable was unset, which
    // differs from set but empty.
    if (!m_saved.count(name)) {
        m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

void Sandbox::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // Resolves symbolic links in the temporary path, so it compares equal to paths that code under
    // test has resolved itself.
    const QByteArray root = QFile::encodeName(QDir(m_dir.path()).canonicalPath());
    const QByteArray homeDir = root + "/home";
    QDir().mkpath(QFile::decodeName(homeDir));
    // The XDG rules want a runtime folder that only its owner can enter, hence mode 0700 below.
    QDir().mkpath(QFile::decodeName(root + "/runtime"));
    ::chmod((root + "/runtime").constData(), 0700);

    setVariable("HOME", homeDir);
    setVariable("XDG_DATA_HOME", homeDir + "/.local/share");
    setVariable("XDG_CONFIG_HOME", homeDir + "/.config");
    setVariable("XDG_STATE_HOME", homeDir + "/.local/state");
    setVariable("XDG_CACHE_HOME", homeDir + "/.cache");
    setVariable("XDG_RUNTIME_DIR", root + "/runtime");
    setVariable("IMLET_REGISTRY", homeDir + "/.local/share/Imlet/projects.json");
    setVariable("TILLERBOOK_REGISTRY", std::nullopt);
    // Has to follow the variables, since the settings are reopened where these now point.
    Defaults::reload();
}

void Sandbox::TearDown()
{
    // Write what is pending into the sandbox; reopening the settings at the
    // real home would create a file there.
    Defaults::shared().sync();
    for (const auto &[name, value] : m_saved) {
        if (value)
            qputenv(name.c_str(), *value);
        else
            qunsetenv(name.c_str());
    }
    m_saved.clear();
}

QString Sandbox::home() const
{
    return qEnvironmentVariable("HOME");
}

QString Sandbox::registryPath() const
{
    return qEnvironmentVariable("IMLET_REGISTRY");
}

QString Sandbox::path(const QString &relative) const
{
    return home() + QLatin1Char('/') + relative;
}

QString Sandbox::writeFile(const QString &relative, const QByteArray &content, mode_t mode)
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << full.toStdString();
    file.write(content);
    // The mode is set after closing and by chmod, so the umask does not alter it.
    file.close();
    ::chmod(QFile::encodeName(full).constData(), mode);
    return full;
}

QByteArray Sandbox::readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

mode_t Sandbox::modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100600
    // becomes 0600. The 0 for a failed stat looks the same as a file with no permissions.
    return st.st_mode & 07777;
}

ProjectRecord Sandbox::commandImlet(const QString &name, const QByteArray &script)
{
    const QString folder = QStringLiteral("projects/") + name;
    QDir().mkpath(path(folder));
    // For "Notes" this is projects/Notes/Start Notes.command, with mode 0700 so that it can be
    // executed.
    const QString scriptPath =
        writeFile(folder + QStringLiteral("/Start ") + name + QStringLiteral(".command"), "#!/bin/sh\n" + script, 0700);
    return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"), path(folder),
                         LaunchAction{LaunchKind::command, scriptPath}, std::nullopt, std::nullopt, false,
                         timestampNow(), timestampNow());
}

void Sandbox::writeRegistry(const QList<ProjectRecord> &records)
{
    ProjectRegistry registry;
    registry.projects = records;
    const QString full = registryPath();
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << full.toStdString();
    file.write(RegistryCodec::encode(registry));
}
