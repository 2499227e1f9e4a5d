#pragma once

#include "RegistryStore.h"
#include "SharingCenter.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

// One person's page on My Network: every text, row, menu and state rule the
// page shows, read afresh from the registry store and the sharing center on
// each of their changes, and the operations its controls call. The page
// keeps only three flags of its own (the verify panel open, the remove
// confirmation shown, the invite copied again); they start false for every
// person and go with the page.
class ConnectionPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY changed)
    Q_PROPERTY(SharingCenter *center READ center WRITE setCenter NOTIFY changed)
    Q_PROPERTY(QString connectionID READ connectionID WRITE setConnectionID NOTIFY changed)

    // Whether the center holds the person; nothing else is meaningful without.
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString mac READ mac NOTIFY changed)
    Q_PROPERTY(QString state READ stateText NOTIFY changed)

    // The status line: its dot ("live", "idle", "busy" or "" for none), text
    // and tooltip.
    Q_PROPERTY(QString statusDot READ statusDot NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString statusHelp READ statusHelp NOTIFY changed)

    // "removed", "waiting" or "" when the state shows no notice.
    Q_PROPERTY(QString noticeKind READ noticeKind NOTIFY changed)
    Q_PROPERTY(QString noticeSymbol READ noticeSymbol NOTIFY changed)
    Q_PROPERTY(QString noticeTitle READ noticeTitle NOTIFY changed)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed)

    Q_PROPERTY(QString sharedTitle READ sharedTitle NOTIFY changed)
    // {imletID, name, iconPath, initial, hue, permissionIndex, stopHelp}
    Q_PROPERTY(QVariantList sharedRows READ sharedRows NOTIFY changed)
    Q_PROPERTY(QStringList permissionTitles READ permissionTitles CONSTANT)
    // {imletID, title}; empty when every command imlet is shared.
    Q_PROPERTY(QVariantList shareMenuItems READ shareMenuItems NOTIFY changed)
    Q_PROPERTY(QString shareMenuEmptyText READ shareMenuEmptyText CONSTANT)
    Q_PROPERTY(bool shareMenuEnabled READ shareMenuEnabled NOTIFY changed)

    Q_PROPERTY(QString receivedTitle READ receivedTitle NOTIFY changed)
    // {key, info, name, detail, buttonTitle, action ("open" or "remove")}
    Q_PROPERTY(QVariantList receivedRows READ receivedRows NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)

    Q_PROPERTY(QString addedText READ addedText NOTIFY changed)
    Q_PROPERTY(QString lastSeenText READ lastSeenText NOTIFY changed)
    Q_PROPERTY(QString verifyTitle READ verifyTitle NOTIFY changed)
    Q_PROPERTY(QString verifyCode READ verifyCode NOTIFY changed)
    Q_PROPERTY(QString verifyHelp READ verifyHelp NOTIFY changed)

    Q_PROPERTY(bool showingCode READ showingCode WRITE setShowingCode NOTIFY flagsChanged)
    Q_PROPERTY(bool confirmingRemove READ confirmingRemove WRITE setConfirmingRemove NOTIFY flagsChanged)
    Q_PROPERTY(bool resent READ resent NOTIFY flagsChanged)
    Q_PROPERTY(QString resendTitle READ resendTitle NOTIFY flagsChanged)
    Q_PROPERTY(QString removeTitle READ removeTitle NOTIFY changed)
    Q_PROPERTY(QString removeMessage READ removeMessage CONSTANT)

public:
    explicit ConnectionPageModel(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    SharingCenter *center() const { return m_center; }
    void setCenter(SharingCenter *center);
    QString connectionID() const { return m_connectionID; }
    void setConnectionID(const QString &id);
    // The time "Last seen …" is measured from; the clock when none.
    void setNow(std::function<QDateTime()> now);

    std::optional<Connection> person() const;
    // My command imlets the menu offers: in the registry's order, each not
    // yet shared with the person.
    QList<ProjectRecord> shareCandidates() const;

    bool exists() const { return person().has_value(); }
    QString name() const;
    QString mac() const;
    QString stateText() const;
    QString statusDot() const;
    QString statusText() const;
    QString statusHelp() const;
    QString noticeKind() const;
    QString noticeSymbol() const;
    QString noticeTitle() const;
    QString noticeText() const;
    QString sharedTitle() const;
    QVariantList sharedRows() const;
    static QStringList permissionTitles();
    QVariantList shareMenuItems() const;
    static QString shareMenuEmptyText();
    bool shareMenuEnabled() const;
    QString receivedTitle() const;
    QVariantList receivedRows() const;
    static QString emptyText();
    QString addedText() const;
    QString lastSeenText() const;
    QString verifyTitle() const;
    QString verifyCode() const;
    QString verifyHelp() const;

    bool showingCode() const { return m_showingCode; }
    void setShowingCode(bool showing);
    bool confirmingRemove() const { return m_confirmingRemove; }
    void setConfirmingRemove(bool confirming);
    bool resent() const { return m_resent; }
    QString resendTitle() const;
    QString removeTitle() const;
    static QString removeMessage();

    Q_INVOKABLE void tryNow();
    // Asks for a general invite; its link goes on the clipboard alone when
    // it comes, and from then on the button says so.
    Q_INVOKABLE void resendInvite();
    // `index` into permissionTitles.
    Q_INVOKABLE void setPermission(const QString &imletID, int index);
    Q_INVOKABLE void stopSharing(const QString &imletID);
    // Shares a menu item's imlet at the profile's default level.
    Q_INVOKABLE void share(const QString &imletID);
    Q_INVOKABLE void openReceived(const QString &key);
    Q_INVOKABLE void removeReceived(const QString &key);
    // The confirmation's "Remove": the person goes, and the page asks to go back.
    Q_INVOKABLE void remove();

signals:
    void changed();
    void flagsChanged();
    void removed();

private:
    void resetFlags();
    std::optional<ProjectRecord> record(const QString &imletID) const;
    std::optional<ReceivedImlet> received(const QString &key) const;

    QPointer<RegistryStore> m_store;
    QPointer<SharingCenter> m_center;
    QString m_connectionID;
    std::function<QDateTime()> m_now;
    bool m_showingCode = false;
    bool m_confirmingRemove = false;
    bool m_resent = false;
    // Which page a late resend completion belongs to.
    int m_generation = 0;
};
