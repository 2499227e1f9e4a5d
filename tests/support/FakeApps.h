#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Applications installed for one test: desktop entries in data folders of
// its own, the system's (all of XDG_DATA_DIRS) and the user's
// (XDG_DATA_HOME), and programs in a folder that is all of PATH, so none of
// the machine's own applications is seen. The variables are put back when
// it goes.
class FakeApps
{
public:
    // `root` is a fresh folder in the test's sandbox.
    explicit FakeApps(const QString &root);
    ~FakeApps();
    FakeApps(const FakeApps &) = delete;
    FakeApps &operator=(const FakeApps &) = delete;

    enum class Place { system, user };
    // Writes the desktop entry `id` with this Name and Exec line, and any
    // further "Key=value" lines; returns its path.
    QString addEntry(const QString &id, const QString &name, const QString &exec = QStringLiteral("/bin/true %F"),
                     const QStringList &moreLines = {}, Place place = Place::system);
    // Writes an executable program of that name on PATH; returns its path.
    QString addProgram(const QString &name, const QByteArray &script = "#!/bin/sh\nexit 0\n");

    QString dataFolder() const { return m_root + QStringLiteral("/share"); }
    QString userDataFolder() const { return m_root + QStringLiteral("/user-share"); }
    QString binFolder() const { return m_root + QStringLiteral("/bin"); }

private:
    QString m_root;
    std::optional<QByteArray> m_savedPath;
    std::optional<QByteArray> m_savedDataDirs;
    std::optional<QByteArray> m_savedDataHome;
};
