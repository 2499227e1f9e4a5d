#pragma once

#include "ProjectRecord.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

#include "RegistryStore.h"

// Every rule of the project editor. It edits a private copy of one imlet's
// record; nothing reaches the registry until save(), which hands the copy
// to the store together with the record as the edit began, so that what
// another program changed meanwhile in fields the user left alone stays.
// The problems come from the record itself and follow every edit and every
// change of the other imlets' names.
//
// A save the store refuses leaves the editor open with the edits and shows
// the store's reason in `saveError`; the window's error alert is spared, so
// the user reads it once, where the edits are.
class ProjectEditorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // The imlet to edit, in Imlet's id text; the copy starts from the
    // store's record whenever this is set.
    Q_PROPERTY(QString imletId READ imletId WRITE setImletId NOTIFY imletChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY imletChanged)

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY editsChanged)
    Q_PROPERTY(QString summary READ summary WRITE setSummary NOTIFY editsChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY editsChanged)
    Q_PROPERTY(QStringList madeWithOptions READ madeWithOptions NOTIFY editsChanged)
    // The source's place among the options; -1 when it is empty.
    Q_PROPERTY(int sourceIndex READ sourceIndex NOTIFY editsChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite WRITE setFavorite NOTIFY editsChanged)

    // The icon as the header draws it.
    Q_PROPERTY(QString iconPath READ iconPath NOTIFY editsChanged)
    Q_PROPERTY(bool hasIcon READ hasIcon NOTIFY editsChanged)
    Q_PROPERTY(QString iconInitial READ iconInitial NOTIFY editsChanged)
    Q_PROPERTY(double iconHue READ iconHue NOTIFY imletChanged)

    // "Opens with": the kinds in the picker's order and the chosen one.
    Q_PROPERTY(QStringList kindTitles READ kindTitles CONSTANT)
    Q_PROPERTY(int kindIndex READ kindIndex WRITE setKindIndex NOTIFY editsChanged)
    Q_PROPERTY(QString launchKind READ launchKind NOTIFY editsChanged)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY editsChanged)
    // The row of the chosen kind: its title ("" for none), whether it holds a
    // path field, and that field's placeholder.
    Q_PROPERTY(QString targetTitle READ targetTitle NOTIFY editsChanged)
    Q_PROPERTY(bool targetIsPath READ targetIsPath NOTIFY editsChanged)
    Q_PROPERTY(QString targetPlaceholder READ targetPlaceholder NOTIFY editsChanged)
    // The target chooser: folders for a folder imlet, files otherwise,
    // starting in the project folder when there is one.
    Q_PROPERTY(bool targetChoosesFolder READ targetChoosesFolder NOTIFY editsChanged)
    Q_PROPERTY(QUrl chooserFolder READ chooserFolder NOTIFY editsChanged)
    Q_PROPERTY(QString projectPath READ projectPath WRITE setProjectPath NOTIFY editsChanged)
    // The note under a start script: "kept" (in Imlet's folder), "move"
    // (Imlet wrote it into the project folder and may move it), "" (none).
    Q_PROPERTY(QString scriptNote READ scriptNote NOTIFY editsChanged)
    Q_PROPERTY(bool showsPreview READ showsPreview NOTIFY editsChanged)

    Q_PROPERTY(bool autoAddSessions READ autoAddSessions WRITE setAutoAddSessions NOTIFY editsChanged)
    // "Not linked", then one entry per provider.
    Q_PROPERTY(QStringList sessionTitles READ sessionTitles CONSTANT)
    Q_PROPERTY(int sessionIndex READ sessionIndex WRITE setSessionIndex NOTIFY editsChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY editsChanged)
    Q_PROPERTY(QString sessionID READ sessionID WRITE setSessionID NOTIFY editsChanged)

    Q_PROPERTY(QStringList problems READ problems NOTIFY problemsChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY problemsChanged)
    // Why the last save was refused; cleared by the next edit or save.
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
    // What the bottom bar lists: that reason first, then the problems.
    Q_PROPERTY(QStringList messages READ messages NOTIFY messagesChanged)

public:
    static const QStringList &fixedMadeWith();

    explicit ProjectEditorModel(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QString imletId() const { return m_imletId; }
    void setImletId(const QString &id);
    bool valid() const { return m_original.has_value(); }

    // The copy as edited, and the record the edit began with.
    const ProjectRecord &project() const { return m_project; }
    const std::optional<ProjectRecord> &original() const { return m_original; }

    QString name() const { return m_project.name; }
    void setName(const QString &name);
    QString summary() const { return m_project.summary; }
    void setSummary(const QString &summary);
    QString source() const { return m_project.source; }
    void setSource(const QString &source);
    QStringList madeWithOptions() const;
    int sourceIndex() const;
    bool isFavorite() const { return m_project.isFavorite; }
    void setFavorite(bool favorite);

    QString iconPath() const { return m_project.iconPath.value_or(QString()); }
    bool hasIcon() const { return m_project.iconPath.has_value(); }
    QString iconInitial() const { return m_project.initial(); }
    double iconHue() const { return m_project.hue(); }
    // The icon chooser's answer and a drop on the icon: the first URL alone
    // counts, and only a local picture file that decodes is taken (links,
    // pipes and devices are not read). False when it was refused.
    Q_INVOKABLE bool chooseIcon(const QUrl &url);
    Q_INVOKABLE bool dropIcon(const QList<QUrl> &urls);
    Q_INVOKABLE void removeIcon();

    QStringList kindTitles() const;
    int kindIndex() const;
    void setKindIndex(int index);
    QString launchKind() const;
    // Switching the kind keeps the target text.
    void setLaunchKind(LaunchKind kind);
    QString target() const { return m_project.launch.target; }
    void setTarget(const QString &target);
    QString targetTitle() const;
    bool targetIsPath() const;
    QString targetPlaceholder() const;
    bool targetChoosesFolder() const { return m_project.launch.kind == LaunchKind::folder; }
    QUrl chooserFolder() const;
    // A chooser's answer; an empty URL (cancelled) changes nothing.
    Q_INVOKABLE void chooseTarget(const QUrl &url);
    Q_INVOKABLE void chooseProjectFolder(const QUrl &url);
    QString projectPath() const { return m_project.projectPath; }
    void setProjectPath(const QString &path);
    QString scriptNote() const;
    bool showsPreview() const;

    bool autoAddSessions() const { return m_project.autoAddSessions.value_or(false); }
    void setAutoAddSessions(bool on);
    QStringList sessionTitles() const;
    int sessionIndex() const;
    void setSessionIndex(int index);
    bool hasSession() const { return m_project.session.has_value(); }
    QString sessionID() const { return m_project.session ? m_project.session->sessionID : QString(); }
    void setSessionID(const QString &id);

    QStringList otherNames() const;
    QStringList problems() const { return m_problems; }
    bool canSave() const { return valid() && m_problems.isEmpty(); }
    QString saveError() const { return m_saveError; }
    QStringList messages() const;

    // "Save Imlet": tidies the copy (name trimmed, "~" expanded, no target
    // for an imlet that opens nothing) and saves it with the update stamped
    // and the imlet selected. True when it was written and the sheet may
    // close.
    Q_INVOKABLE bool save();
    // "Move into Imlet": the stored imlet's script, as the sheet found it
    // when it opened; the edits are dropped with the sheet.
    Q_INVOKABLE void moveScriptIntoImlet();

signals:
    void storeChanged();
    void imletChanged();
    void editsChanged();
    void problemsChanged();
    void saveErrorChanged();
    void messagesChanged();

private:
    void load();
    void edited();
    void updateProblems();
    void setSaveError(const QString &error);

    QPointer<RegistryStore> m_store;
    QString m_imletId;
    std::optional<ProjectRecord> m_original;
    ProjectRecord m_project;
    QStringList m_problems;
    QString m_saveError;
};
