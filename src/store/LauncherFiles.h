#pragma once

#include "ProjectRecord.h"
#include "SessionReference.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

// The files the store writes for imlets outside the registry: app-menu
// launchers (with their pictures), session launchers and imported icons.
// Each operation leaves the store's own state alone and says what failed in
// `error`.
class LauncherFiles
{
public:
    explicit LauncherFiles(const QString &registryFolder);

    QString shortcutsDirectory() const { return m_shortcutsDirectory; }
    QStringList legacyShortcutDirectories() const { return m_legacyShortcutDirectories; }
    QString sessionLaunchersFolder() const;

    // The link an app-menu launcher hands to Imlet.
    static QUrl startURL(const ProjectRecord &record);
    // Replaces the imlet's app-menu launchers with a new one; its path, or
    // nothing with `error` set.
    std::optional<QString> addToDock(const ProjectRecord &record, QString *error) const;
    // Deletes the imlet's launchers and pictures, also those of the former
    // name and those the user renamed.
    void removeDockShortcuts(const QUuid &id) const;

    // The record's legacy session as it is to be stored; nothing with `error`
    // set when it cannot be prepared.
    std::optional<SessionReference> writeSessionLauncher(const ProjectRecord &record, QString *error) const;
    // The icon path to store; nothing with `error` set when the picture is unusable.
    std::optional<QString> importIcon(const ProjectRecord &record, QString *error) const;

private:
    QString m_registryFolder;
    QString m_shortcutsDirectory;
    QStringList m_legacyShortcutDirectories;
};
