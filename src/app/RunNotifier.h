#pragma once

#include <QHash>
#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class ManagedRun;
class NotificationService;
class RegistryStore;
struct PhoneDevice;
struct ProjectRecord;

// Posts Imlet's desktop notifications (a run that failed, a phone asking to
// be let in, an accepted invite, a peer who started an imlet) and turns the
// user's clicks on them into store operations and in-app commands. The
// application has one, made on first use; it lives on the main thread.
//
// Each notification has a request id of its own ("failed-<ID>",
// "phone-<device id>", "connected-<connection id>", "started-<ID>"); a new
// one with the id of one still on screen replaces it there.
class RunNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr QLatin1StringView failedCategory{"imlet.run.failed"};
    static constexpr QLatin1StringView phoneCategory{"imlet.phone.ask"};
    static constexpr QLatin1StringView notifyOnFailureKey{"notifyOnFailure"};

    // What a notification is about, kept while it is on screen and handed
    // back with what the user did: `action` is "output", "restart", "allow",
    // "deny", or "default" for a click on the notification itself.
    struct Response {
        std::optional<QUuid> imlet;
        std::optional<QString> device;
        std::optional<QString> connection;
        bool started = false;
        QString action;
    };

    static RunNotifier &shared();

    // Posts through `service` (not owned); without one, through the
    // notification server of the session bus.
    explicit RunNotifier(NotificationService *service = nullptr, QObject *parent = nullptr);
    ~RunNotifier() override;

    // Keeps the store (without owning it) and reports its failed runs from
    // now on, in place of any failure callback it had.
    void attach(RegistryStore *store);
    RegistryStore *store() const { return m_store; }

    void notifyFailure(const ProjectRecord &record, const ManagedRun &run);
    void notifyPhoneAsk(const ProjectRecord &record, const PhoneDevice &device);
    void notifyInviteAccepted(const QString &connectionID, const QString &name);
    // `person` as the caller names them ("A connection" for a peer it does
    // not know).
    void notifyRemoteStart(const ProjectRecord &record, const QString &person);

    // The "notifyOnFailure" setting; on unless it holds false.
    static bool notifiesOnFailure();

    void handle(const Response &response);

signals:
    // The application should show its main window and bring it to the front.
    void activationRequested();

private:
    enum class Kind { failed, phoneAsk, inviteAccepted, remoteStart };
    struct Content {
        Kind kind;
        QString title;
        QString body;
        Response context;
    };
    struct Shown {
        QString requestID;
        Response context;
    };

    static bool shouldPost(Kind kind);
    void post(const QString &requestID, const Content &content);
    void send(const QString &requestID, const Content &content);
    void delivered(const QString &requestID, const Content &content, std::optional<uint> serverID);
    void receiveAction(uint serverID, const QString &action);
    void receiveClosed(uint serverID);

    NotificationService *m_service = nullptr;
    QPointer<RegistryStore> m_store;
    // Request id → the server's id of the notification on screen, for
    // replacing it; the server's id → what it is about, for the answer.
    QHash<QString, uint> m_serverIDs;
    QHash<uint, Shown> m_shown;
    // A request waits for the server's id of the one before it with the same
    // request id, so that it replaces that one instead of standing beside it.
    QSet<QString> m_inFlight;
    QHash<QString, Content> m_waiting;
};
