#pragma once

#include "ShareSheetModel.h"
#include "SharingRecords.h"
#include "WatchTimer.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The share sheet's invite card: whether a link for the imlet is out and
// for how many days, copying it, sending it, and revoking it. It keeps no
// ticket of its own; each read asks the center's connection store for the
// imlet's live one, so an expired or revoked link turns the card back at
// once. The link is made only when the owner first copies or sends it.
class InviteCardModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ShareSheetModel *sheet READ sheet WRITE setSheet NOTIFY changed)

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString expiryText READ expiryText NOTIFY changed)
    Q_PROPERTY(bool hasTicket READ hasTicket NOTIFY changed)
    // The link as shown: without "https://"; "" when there is none.
    Q_PROPERTY(QString linkText READ linkText NOTIFY changed)
    Q_PROPERTY(QString copyText READ copyText NOTIFY changed)
    // Prominent only while nothing is out and nobody waits for an answer.
    Q_PROPERTY(bool copyProminent READ copyProminent NOTIFY changed)
    Q_PROPERTY(QString revokeHelp READ revokeHelp CONSTANT)
    // Only for a link whose sealed box the web service keeps.
    Q_PROPERTY(QString noteText READ noteText NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
    Q_PROPERTY(bool creating READ creating NOTIFY changed)
    // The copy and send controls, and Revoke, work only while no link is
    // being made and sharing is not paused.
    Q_PROPERTY(bool controlsEnabled READ controlsEnabled NOTIFY changed)
    // {key, title, symbol, divider} in menu order, a divider row standing
    // for a separator.
    Q_PROPERTY(QVariantList sendOptions READ sendOptions CONSTANT)
    // The short text the "More…" dialog shows; "" while it is closed.
    Q_PROPERTY(QString moreText READ moreText NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;

    explicit InviteCardModel(QObject *parent = nullptr);

    ShareSheetModel *sheet() const { return m_sheet; }
    void setSheet(ShareSheetModel *sheet);
    void setClock(Clock now) { m_now = std::move(now); }
    // The timers that end "Copied"; real ones unless a test hands in its own.
    void setTimers(WatchTimerMaker timers) { m_timers = std::move(timers); }
    static constexpr std::chrono::milliseconds copiedTime{2000};

    std::optional<PairingTicket> ticket() const;
    QString title() const;
    QString expiryText() const;
    bool hasTicket() const { return ticket().has_value(); }
    QString linkText() const;
    QString copyText() const;
    bool copyProminent() const;
    QString revokeHelp() const;
    QString noteText() const;
    bool copied() const { return m_copied; }
    bool creating() const { return m_creating; }
    bool controlsEnabled() const;
    QVariantList sendOptions() const;
    QString moreText() const { return m_moreText; }

    // Makes or reuses the link, then puts it on the clipboard.
    Q_INVOKABLE void copyLink();
    // Makes or reuses the link, then sends it the way `key` names.
    Q_INVOKABLE void send(const QString &key);
    // Ends every ticket of the imlet; people already in keep their access.
    Q_INVOKABLE void revoke();
    // The "More…" dialog's buttons, and its closing.
    Q_INVOKABLE void copyMoreText();
    Q_INVOKABLE void mailMoreText();
    Q_INVOKABLE void closeMore();

signals:
    void changed();
    // The "More…" dialog should show moreText.
    void moreRequested();

private:
    void makeLink(std::function<void(const QString &url)> then);
    void copy(const QString &text);
    bool whatsAppApp();
    QDateTime now() const;

    QPointer<ShareSheetModel> m_sheet;
    QMetaObject::Connection m_watch;
    Clock m_now;
    WatchTimerMaker m_timers;
    // One for each copy, so a second copy never stretches the first's; they
    // go with the sheet.
    std::vector<std::unique_ptr<WatchTimer>> m_copiedTimers;
    bool m_copied = false;
    bool m_creating = false;
    std::optional<bool> m_whatsAppApp;
    QString m_moreText;
    QString m_moreSubject;
};
