#pragma once

#include "ProfileInvite.h"
#include "SharingCenter.h"
#include "WatchTimer.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// What the invite popup asks of the sharing center, and nothing more, so a
// recording stand-in can take the center's place.
class InviteCenter
{
public:
    virtual ~InviteCenter() = default;

    virtual SharingCenter::InviteStep inviteStep(const ProfileInvite &invite) const = 0;
    virtual void settlePrompt() = 0;
    virtual void postpone(const ProfileInvite &invite) = 0;
    virtual void connect(const ProfileInvite &invite) = 0;
    virtual void retry(const ProfileInvite &invite) = 0;
    virtual void check(const QString &person) = 0;
    virtual std::optional<ReceivedImlet> receivedImlet(const ProfileInvite &invite) const = 0;
    virtual void openReceived(const ReceivedImlet &item) = 0;
};

// The sharing center as the popup reaches it; does nothing once it is gone.
class SharingCenterInvites final : public InviteCenter
{
public:
    explicit SharingCenterInvites(SharingCenter *center);

    SharingCenter::InviteStep inviteStep(const ProfileInvite &invite) const override;
    void settlePrompt() override;
    void postpone(const ProfileInvite &invite) override;
    void connect(const ProfileInvite &invite) override;
    void retry(const ProfileInvite &invite) override;
    void check(const QString &person) override;
    std::optional<ReceivedImlet> receivedImlet(const ProfileInvite &invite) const override;
    void openReceived(const ReceivedImlet &item) override;

private:
    QPointer<SharingCenter> m_center;
};

// The invite popup's rules: which step the invite is at (from the center,
// afresh on every change), the status and buttons of that step, and what
// each button, Escape and Return do. While the popup is up, a 4-second tick
// asks the center to check the inviter, but only while the step last shown
// is "waiting".
class InvitePopupModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The center whose prompt the popup shows; set once by the sheet.
    Q_PROPERTY(SharingCenter *center READ center WRITE setCenter NOTIFY centerChanged)
    // "stopped", "invited", "connecting", "waiting", "ready", "connected",
    // "unreachable" or "gone".
    Q_PROPERTY(QString step READ stepText NOTIFY stepChanged)
    Q_PROPERTY(bool hasOffer READ hasOffer NOTIFY centerChanged)
    // SharingValues::info of the offered imlet; empty without one.
    Q_PROPERTY(QVariantMap offer READ offer NOTIFY centerChanged)
    Q_PROPERTY(QString offerName READ offerName NOTIFY centerChanged)
    Q_PROPERTY(QString offerSummary READ offerSummary NOTIFY centerChanged)
    Q_PROPERTY(QString inviterName READ inviterName NOTIFY centerChanged)
    Q_PROPERTY(QString inviterComputer READ inviterComputer NOTIFY centerChanged)
    // "Shared by " with an offer, else nothing.
    Q_PROPERTY(QString personPrefix READ personPrefix NOTIFY centerChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stepChanged)
    // "checkmark" for the steps that show one, else empty.
    Q_PROPERTY(QString statusSymbol READ statusSymbol NOTIFY stepChanged)
    // The text is drawn in the live colour.
    Q_PROPERTY(bool statusLive READ statusLive NOTIFY stepChanged)
    Q_PROPERTY(bool statusBusy READ statusBusy NOTIFY stepChanged)
    Q_PROPERTY(QString statusHelp READ statusHelp NOTIFY stepChanged)
    // {key, title, help, isCancel, isDefault} maps, left to right.
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY stepChanged)

public:
    using Step = SharingCenter::InviteStep;
    // Runs `then` after `delay`; the default outlives the popup, so an open
    // asked for just before it closes still happens.
    using Later = std::function<void(std::chrono::milliseconds delay, std::function<void()> then)>;

    static constexpr std::chrono::milliseconds checkInterval{4000};
    static constexpr std::chrono::milliseconds openDelay{300};
    static constexpr int openNameLength = 24;

    struct Button {
        QString key;
        QString title;
        QString help;
        bool isCancel = false;
        bool isDefault = false;
        bool operator==(const Button &) const = default;
    };

    explicit InvitePopupModel(QObject *parent = nullptr);
    ~InvitePopupModel() override;

    // For tests: the ticks and the delayed open on clocks of their own.
    void setTimers(WatchTimerMaker timers, Later later);
    // Shows `invite` over `center`; starts the tick.
    void show(std::shared_ptr<InviteCenter> center, const ProfileInvite &invite);

    SharingCenter *center() const { return m_sharing; }
    void setCenter(SharingCenter *center);

    Step step() const { return m_step; }
    QString stepText() const;
    bool hasOffer() const;
    QVariantMap offer() const;
    QString offerName() const;
    QString offerSummary() const;
    QString inviterName() const;
    QString inviterComputer() const;
    QString personPrefix() const;
    QString statusText() const;
    QString statusSymbol() const;
    bool statusLive() const;
    bool statusBusy() const;
    QString statusHelp() const;
    QList<Button> buttonList() const;
    QVariantList buttons() const;

    // The first word of the name; the whole name when it has no word.
    static QString firstName(const QString &name);
    // "Open " and at most the first 24 characters of the name, never half
    // of one.
    static QString openTitle(const QString &name);

    // A button by its key; nothing for a key the step does not show.
    Q_INVOKABLE void press(const QString &key);
    // Escape and Return: the step's cancel and default buttons.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void accept();
    // Works the step out again from the center.
    Q_INVOKABLE void refresh();

signals:
    void centerChanged();
    void stepChanged();

private:
    void tick();
    void openOffered();

    QPointer<SharingCenter> m_sharing;
    std::shared_ptr<InviteCenter> m_center;
    std::optional<ProfileInvite> m_invite;
    Step m_step;
    WatchTimerMaker m_timers;
    Later m_later;
    std::unique_ptr<WatchTimer> m_tick;
};
