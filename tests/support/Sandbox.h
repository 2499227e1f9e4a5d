#pragma once

#include "ProjectRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>

// A test that runs in a home of its own: HOME, the XDG folders and
// IMLET_REGISTRY point into a fresh temporary folder, and the settings are
// reopened there. Everything is put back afterwards.
class Sandbox : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString home() const;
    QString registryPath() const;
    // A path inside the sandbox's home.
    QString path(const QString &relative) const;
    // Writes a file (and its folders) inside the home; returns its path.
    QString writeFile(const QString &relative, const QByteArray &content, mode_t mode = 0600);
    static QByteArray readFile(const QString &path);
    // A command imlet in a project folder of its own, whose start script runs
    // `script` under /bin/sh.
    ProjectRecord commandImlet(const QString &name, const QByteArray &script);
    // Writes the registry file the sandbox's IMLET_REGISTRY names.
    void writeRegistry(const QList<ProjectRecord> &records);
    static mode_t modeOf(const QString &path);

private:
    QTemporaryDir m_dir;
    std::map<std::string, std::optional<QByteArray>> m_saved;
    void setVariable(const char *name, const std::optional<QByteArray> &value);
};
