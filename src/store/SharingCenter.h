#pragma once

#include "ConnectionStore.h"
#include "ProjectRecord.h"
#include "ProfileInvite.h"
#include "SharingError.h"
#include "SharingHost.h"
#include "SharingRecords.h"
#include "WatchTimer.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class Defaults;
class InviteShelf;
class ProfileStore;
class RegistryStore;
class ServiceDiscovery;
class SharingClient;
class SharingPause;
class SharingServer;

// The hub of sharing on this computer. It owns the connection store, the
// server that answers peers and the client that reaches them, and turns
// what the transport reports into the state the views show: invites put
// aside, the invite shown now, who answered, who is being reached, what
// failed. Lives on the main thread; every transport result reaches it
// there, and one that arrives after it is gone does nothing.
class SharingCenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<ProfileInvite> offers READ offers NOTIFY offersChanged)
    Q_PROPERTY(bool hasPrompt READ hasPrompt NOTIFY promptChanged)
    Q_PROPERTY(QStringList online READ onlineList NOTIFY onlineChanged)
    Q_PROPERTY(QStringList busy READ busyList NOTIFY busyChanged)
    Q_PROPERTY(QString focus READ focus WRITE setFocus NOTIFY focusChanged)
    Q_PROPERTY(bool hasLostAccess READ hasLostAccess NOTIFY lostAccessChanged)

public:
    // Where an invite shown in the popup stands, worked out afresh from the
    // center each time it is asked.
    struct InviteStep {
        enum class Kind { stopped, invited, connecting, waiting, ready, connected, unreachable, gone };
        Kind kind = Kind::invited;
        // Only for stopped: whether the owner lets me start it.
        bool canStart = false;
        bool operator==(const InviteStep &) const = default;
    };

    // The last failure to reach something shared; a fresh id each time, so
    // the same failure twice is shown twice.
    struct LostAccess {
        enum class Reason { removed, unshared, unreachable, notRunning, waiting, paused };
        QUuid id;
        Reason reason = Reason::unreachable;
        std::optional<Connection> person;
        std::optional<ReceivedImlet> item;
    };

    // What the center is built from besides the profile and the folder.
    // Everything has a default for the running application.
    struct Setup {
        // Answers the server as its host and takes the notices; may be none.
        RegistryStore *registry = nullptr;
        InviteShelf *shelf = nullptr;
        // What the server answers peers from; none: the registry's answers.
        std::unique_ptr<SharingHost> host;
        // Port 0 asks for any free port.
        quint16 port = 47470;
        // None: the platform's own (file-backed in tests, else Avahi).
        std::unique_ptr<ServiceDiscovery> discovery;
        // None: the process-wide defaults and pause.
        Defaults *defaults = nullptr;
        SharingPause *pause = nullptr;
        // The check timer and the time checkIfStale reads; real ones when none.
        WatchTimerMaker timers;
        std::function<QDateTime()> now;
    };

    static constexpr std::chrono::milliseconds checkInterval{20000};
    static constexpr int fullCheckEvery = 9;
    static constexpr qint64 staleAfterSeconds = 30;
    static constexpr char connectLinkPrefix[] = "imlet://connect/";

    // The profile must outlive the center.
    SharingCenter(ProfileStore &profile, const QString &folder, Setup setup, QObject *parent = nullptr);
    SharingCenter(ProfileStore &profile, const QString &folder);
    ~SharingCenter() override;

    ConnectionStore *connections() const { return m_connections; }
    ProfileStore &profile() const { return m_profile; }
    SharingServer &server() const { return *m_server; }
    SharingClient &client() const { return *m_client; }
    bool isPaused() const;

    QList<ProfileInvite> offers() const { return m_offers; }
    std::optional<ProfileInvite> prompt() const { return m_prompt; }
    bool hasPrompt() const { return m_prompt.has_value(); }
    std::optional<LostAccess> lostAccess() const { return m_lostAccess; }
    bool hasLostAccess() const { return m_lostAccess.has_value(); }
    // The main window has shown it.
    void clearLostAccess();
    QSet<QString> online() const { return m_online; }
    QSet<QString> busy() const { return m_busy; }
    QStringList onlineList() const;
    QStringList busyList() const;
    QSet<QString> started() const { return m_started; }
    QHash<QString, SharingError> joinProblems() const { return m_joinProblems; }
    QString focus() const { return m_focus; }
    void setFocus(const QString &focus);

    // Loads the identity keys, then listens (advertised while the profile
    // is discoverable) unless sharing is paused; `then` comes once it
    // listens or has given up, and at once when paused. Without keys (the
    // profile's keysNotice says why) nothing listens, and `then` still comes.
    void start(const std::function<void()> &then = {});
    // Checks everyone now, then every 20 seconds those still waiting and
    // everyone on every 9th tick.
    void startChecks();
    // Checks everyone when the last such check is more than 30 seconds old;
    // called whenever the application becomes active.
    void checkIfStale();
    // Checks every connection, in store order.
    void refresh();
    // One reachability check of a person; retries a pending join instead.
    void check(const QString &person);
    // Stops the server and the client; for teardown.
    void stopAll();

    // Pasted invite text or an "imlet://connect/…" link becomes the prompt;
    // otherwise the problem.
    std::optional<InviteProblem> handleConnectLink(const QString &text);
    // Pasted text: a connect link, invite text or a web invite link.
    void openInvite(const QString &text, std::function<void(std::optional<InviteProblem>)> done);
    static std::optional<QString> normalizedConnectLink(const QString &text);
    void postpone(const ProfileInvite &invite);
    void dismiss(const ProfileInvite &invite);
    void connect(const ProfileInvite &invite);
    void retry(const ProfileInvite &invite);
    // The invite popup went away.
    void settlePrompt();
    std::optional<ReceivedImlet> receivedImlet(const ProfileInvite &invite) const;
    InviteStep inviteStep(const ProfileInvite &invite) const;

    // What the network views read, in the store's order.
    QList<Connection> awaitingMyApproval() const;
    QList<Connection> newConnections() const;
    // The badge of the network page and the sidebar.
    int attentionCount() const;
    // My imlets the person may open, in the registry's order; none once the
    // registry is gone.
    QList<ProjectRecord> sharedItems(const Connection &person) const;
    // A stand-in record for a shared imlet, so record-based icons and pages
    // can draw it.
    static ProjectRecord record(const SharedImletInfo &info);

    // A new invite, or for an imlet the live one whose link can be handed
    // out again, once the server answers for its ticket. The link's text
    // comes at most once; nothing comes while paused.
    void invite(const std::optional<QUuid> &imlet, std::function<void(const QString &link)> done);
    // The same with the ticket, which comes exactly once: none while
    // paused, when a pause stops the server first, or when the ticket ended
    // while its link was being made.
    void createInviteLink(const std::optional<QUuid> &imlet, std::function<void(std::optional<PairingTicket>)> done);
    void endTickets(const std::optional<QUuid> &imlet);

    // Access to my imlets. A permission change is held back while paused;
    // none withdraws access.
    void setPermission(const QUuid &imlet, const Connection &person, std::optional<SharePermission> permission);
    void stop(const QUuid &imlet, const Connection &person);
    void approve(const Connection &person);
    void remove(const Connection &person);
    void removeReceived(const ReceivedImlet &item);
    void setAcceptsFeedback(bool accepts, const QUuid &imlet);

    // Opens an imlet someone shares with me in the browser, or shows its
    // invite when the owner never listed it; a failure becomes lostAccess.
    void openReceived(const ReceivedImlet &item);
    // The browser address of its forwarder, or none; changes no state.
    void open(const ReceivedImlet &item, std::function<void(std::optional<QUrl>)> done);
    void sendFeedback(const ReceivedImlet &item, const QString &note, const std::optional<QByteArray> &image,
                      std::function<void(SharingResult<SharingDone>)> done);
    // What a failed open tells the user.
    static LostAccess::Reason lostAccessReason(const SharingError &error);

signals:
    // Anything the views read of the center changed.
    void changed();
    void offersChanged();
    void promptChanged();
    void lostAccessChanged();
    void onlineChanged();
    void busyChanged();
    void focusChanged();
    // The inviter side took someone in on a personal invite; the app posts
    // the notification while it is not the active one.
    void inviteAccepted(const QString &connectionID, const QString &name);
    // The application should come to the front (a connect link arrived).
    void activationRequested();

private:
    void wire();
    void pauseChanged();
    void tick();
    void join(const ProfileInvite &invite, const QString &person, bool quiet);
    void newImlets(const QString &person, const QList<SharedImletInfo> &items, const QSet<QUuid> &unlisted);
    void notice(const QString &text);
    void setOnline(const QString &person, bool online);
    void setBusy(const QString &person, bool busy);
    void setPrompt(const std::optional<ProfileInvite> &prompt);
    void setOffers(const QList<ProfileInvite> &offers);
    void makeInvite(const std::optional<QUuid> &imlet, std::function<void(std::optional<PairingTicket>)> deliver);
    void startSharing(std::function<void()> then);
    void withdraw(const PairingTicket &ticket);
    void setLostAccess(LostAccess::Reason reason, const std::optional<Connection> &person,
                       const std::optional<ReceivedImlet> &item);
    QDateTime now() const;

    ProfileStore &m_profile;
    QPointer<RegistryStore> m_registry;
    InviteShelf *m_shelf = nullptr;
    SharingPause *m_pause = nullptr;
    Defaults *m_defaults = nullptr;
    std::unique_ptr<ServiceDiscovery> m_discovery;
    std::unique_ptr<SharingHost> m_host;
    ConnectionStore *m_connections;
    SharingServer *m_server;
    SharingClient *m_client;
    WatchTimerMaker m_timers;
    std::function<QDateTime()> m_now;

    QList<ProfileInvite> m_offers;
    std::optional<ProfileInvite> m_prompt;
    std::optional<LostAccess> m_lostAccess;
    QSet<QString> m_online;
    QSet<QString> m_busy;
    QSet<QString> m_started;
    QHash<QString, SharingError> m_joinProblems;
    QString m_focus;
    int m_checks = 0;
    QDateTime m_lastFullCheck;
    std::unique_ptr<WatchTimer> m_checkTimer;
    bool m_paused = false;
};
