/*
 * Runs each git command as its own process in the folder and reports failures through gtest
 * expectations, so a failed command marks the test but the calling code goes on.
 */
#include "GitRepo.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

GitRepo::GitRepo(const QString &folder) : m_folder(folder)
{
    QDir().mkpath(folder);
    git({"init", "-q", "-b", "main"});
}

QString GitRepo::git(const QStringList &arguments) const
{
    QProcess process;
    process.setWorkingDirectory(m_folder);
    // With no input to read, git cannot sit waiting for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    // The identity is given on each call, so commits work on a machine where git has none
    // configured.
    process.start("/usr/bin/git",
                  QStringList{"-c", "user.name=Test", "-c", "user.email=test@example.invalid"} + arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString GitRepo::commit(const QString &name) const
{
    // The content depends only on the name, so committing the same name twice in a row leaves git
    // nothing to commit and fails the test.
    QFile file(m_folder + "/" + name + ".txt");
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(name.toUtf8() + "\n");
    file.close();
    git({"add", name + ".txt"});
    git({"commit", "-q", "-m", name});
    return git({"rev-parse", "HEAD"});
}
