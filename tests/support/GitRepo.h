#pragma once

#include <QString>
#include <QStringList>

// A real git repository in a folder of the test's, made with the machine's
// git by its path, so that a test can put a git of its own on PATH.
class GitRepo
{
public:
    // Makes `folder` (and its parents) a repository whose branch is "main".
    explicit GitRepo(const QString &folder);

    // git's trimmed output; a failure fails the test.
    QString git(const QStringList &arguments) const;
    // Writes "<name>.txt" holding the name, commits it as `name`, and gives
    // the new commit's full id.
    QString commit(const QString &name) const;

    QString folder() const { return m_folder; }

private:
    QString m_folder;
};
