#pragma once

#include "CommitDistance.h"
#include "SessionEntry.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <optional>

class RegistryStore;

// What one session shows of its commit and does with it: the commit button,
// the badge that tells how far the project has come since, and the change
// views. The session is read afresh from the store whenever the registry
// changes, and the distance asked again when its commit or folder did. A
// commit counts only as CommitDistance::usableCommit has it: for any other
// stored text there is no button, no badge and no change view.
class SessionChangesState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY sourceChanged)
    Q_PROPERTY(QString imletId READ imletId WRITE setImletId NOTIFY sourceChanged)
    Q_PROPERTY(QString sessionId READ sessionId WRITE setSessionId NOTIFY sourceChanged)
    Q_PROPERTY(bool hasCommit READ hasCommit NOTIFY sessionChanged)
    Q_PROPERTY(QString commit READ commit NOTIFY sessionChanged)
    // The commit button's title and tip.
    Q_PROPERTY(QString shortCommit READ shortCommit NOTIFY sessionChanged)
    Q_PROPERTY(QString commitTip READ commitTip NOTIFY sessionChanged)
    // The session ended with uncommitted changes (and has a commit).
    Q_PROPERTY(bool showsUncommitted READ showsUncommitted NOTIFY sessionChanged)
    // The badge; empty when there is none to show (HEAD at the commit, no
    // commit, no repository, or not yet known).
    Q_PROPERTY(QString distanceText READ distanceText NOTIFY distanceChanged)
    Q_PROPERTY(bool measuring READ measuring NOTIFY distanceChanged)
    Q_PROPERTY(QString showChangesTip READ showChangesTip CONSTANT)

public:
    explicit SessionChangesState(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QString imletId() const { return m_imletId; }
    void setImletId(const QString &id);
    QString sessionId() const { return m_sessionId; }
    void setSessionId(const QString &id);

    bool hasCommit() const { return m_commit.has_value(); }
    QString commit() const { return m_commit.value_or(QString()); }
    QString shortCommit() const { return commit().left(7); }
    QString commitTip() const;
    bool showsUncommitted() const;
    std::optional<CommitDistance> distance() const { return m_distance; }
    QString distanceText() const;
    bool measuring() const { return m_measuring; }
    static QString showChangesTip();

    // The badge text for a distance; empty for upToDate and nothing.
    static QString badge(const std::optional<CommitDistance> &distance);

    // The change views: everything since the commit, or this session's.
    Q_INVOKABLE void showChanges(bool sinceThen);
    // Puts the whole commit on the clipboard, with the notice "Copied".
    Q_INVOKABLE void copyCommit();
    // Asks for the distance again (the list came on screen again).
    Q_INVOKABLE void measure();

signals:
    void sourceChanged();
    void sessionChanged();
    void distanceChanged();

private:
    void reread();

    QPointer<RegistryStore> m_store;
    QString m_imletId;
    QString m_sessionId;
    std::optional<SessionEntry> m_session;
    std::optional<QString> m_commit;
    QString m_folder;
    std::optional<CommitDistance> m_distance;
    bool m_measuring = false;
    // Answers to an older question are dropped.
    quint64 m_asked = 0;
    QMetaObject::Connection m_projectsConnection;
};
