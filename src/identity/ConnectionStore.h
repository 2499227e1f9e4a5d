#pragma once

#include "AccessDecision.h"
#include "Crypto.h"
#include "InviteProblem.h"
#include "PeerAddresses.h"
#include "ProfileInvite.h"
#include "SharePermission.h"
#include "SharingFile.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <variant>

class ProfileStore;

// The one store of the sharing document: the people this computer is
// connected with, what each may open, the imlets others share with me and
// the invites handed out. It loads "sharing.json" once when it is made and
// writes the whole file after every change; nothing else writes it.
//
// Every operation changes the document in memory, says so with `changed`,
// and then saves. Operations that change who may reach what save and then
// emit `accessChanged` (the server drops what is no longer allowed, even on
// live connections); bookkeeping saves quietly; an operation that finds
// nothing to change does not save. Save failures are silent.
class ConnectionStore : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // What the store reads of the user's profile, asked each time it is
    // needed so that a changed setting counts at once.
    struct Profile {
        std::function<QString()> id;
        std::function<SharePermission()> defaultPermission;
        std::function<bool()> asksOnFirstConnection;
        // The own identity card, without ticket, addresses or offer.
        std::function<ProfileInvite()> card;
        // The pairing key with the peer whose agreement key this is.
        std::function<std::optional<Crypto::SecretBytes>(const QString &agreementKey)> pairingKey;

        // Everything read from the profile store, which must outlive the
        // connection store.
        static Profile of(ProfileStore &store);
    };

    using InviteProblem = ::InviteProblem;

    // Someone who asked for one of my imlets.
    struct ShareRequest {
        Connection person;
        QUuid imlet;

        QString id() const;
        bool operator==(const ShareRequest &) const = default;
    };

    static constexpr int maxWaiting = ::maxWaiting;

    // `folder` holds the registry file; "sharing.json" lives beside it.
    // Without a clock the store uses the current time.
    ConnectionStore(Profile profile, const QString &folder, Clock now = {}, QObject *parent = nullptr);

    const SharingFile &data() const { return m_data; }
    QString filePath() const { return m_file; }

    // Writes the document; with `notify`, `accessChanged` follows whatever
    // became of the write. A file that could not be read is moved aside to
    // "sharing.json.unreadable-<UTC time>" before the first write, so what
    // it held is never written over; when that fails, nothing is written
    // for the rest of this launch.
    void save(bool notify);
    // Where the unreadable file was kept, once it has been moved aside.
    QString keptUnreadableFile() const { return m_kept; }

    // Queries: they read the document and never save.
    const QList<Connection> &connections() const { return m_data.connections; }
    const QList<Connection> &removed() const { return m_data.removed; }
    const QList<ReceivedImlet> &received() const { return m_data.received; }
    std::optional<Connection> connection(const QString &id) const;
    QList<ReceivedImlet> received(const QString &owner) const;
    std::optional<SharePermission> permission(const QUuid &imlet, const QString &person) const;
    // Only people who are connections now.
    QMap<QString, SharePermission> permissions(const QUuid &imlet) const;
    QList<QUuid> sharedImletIDs(const QString &person) const;
    QList<PairingTicket> liveTickets() const;
    // The newest live, reusable ticket with a link for the imlet (nothing:
    // the personal invites).
    std::optional<PairingTicket> latestTicket(const std::optional<QUuid> &imletID) const;
    std::optional<ProfileInvite> pendingJoin(const QString &key) const;

    // A new ticket, offering `offer` or connecting one person; expired
    // tickets are dropped on the way without being reported as ended.
    PairingTicket makeTicket(const std::optional<SharedImletInfo> &offer);
    // The own card carrying a new ticket (see makeTicket), the offer and
    // the addresses at which this computer may be tried.
    ProfileInvite makeInvite(const std::optional<SharedImletInfo> &offer, const QStringList &addresses);
    // Nothing without keys of my own or for a key that is not 32 bytes.
    std::optional<Crypto::SecretBytes> pairingKey(const QString &agreementKey) const;

    // Pasted invite text or a connect link's payload, checked for use;
    // reads only.
    std::variant<ProfileInvite, InviteProblem> parseInvite(const QString &text) const;
    // Joiner side: records the sender of an invite parseInvite returned, and
    // what it offers; an earlier removal of them is forgotten.
    Connection accept(const ProfileInvite &invite);
    // Inviter side: the state a joiner presenting `invite` on the ticket
    // `ticketID` is taken in with, or nothing when the join is refused (then
    // nothing changes). A new person needs my approval on a reusable ticket,
    // and on a personal one too while the profile asks before a first
    // connection: whoever got hold of a personal invite would otherwise be
    // in without my OK. Only a person taken in directly on a personal
    // ticket is announced with `inviteAccepted`.
    std::optional<Connection::State> handleJoin(const ProfileInvite &invite, const QString &ticketID);
    void setLink(const InviteLink &link, const QString &ticketID);
    // Ends every ticket made for the imlet (nothing: the personal invites),
    // expired ones too, reporting each with `ticketEnded`.
    void endTickets(const std::optional<QUuid> &imletID);
    // Nothing removes the entry.
    void setPendingJoin(const std::optional<ProfileInvite> &invite, const QString &key);
    // Replaces the connection with the same id or appends it; no save.
    void upsert(const Connection &connection);

    bool hasShareRequest(const QString &person, const QUuid &imlet) const;
    QList<ShareRequest> shareRequests() const;
    void answerShareRequest(const QString &person, const QUuid &imlet, bool allow);
    std::optional<QDateTime> openedDate(const QUuid &imlet, const QString &person) const;
    // Records an opening at most once a minute.
    void noteOpened(const QUuid &imlet, const QString &person);
    void clearNew(const QString &connectionID);
    void approve(const QString &connectionID);
    void remove(const QString &connectionID);
    void setPermission(SharePermission permission, const QUuid &imlet, const QString &person);
    void unshare(const QUuid &imlet, const QString &person);
    bool acceptsFeedback(const QUuid &imlet) const;
    void setAcceptsFeedback(bool accepts, const QUuid &imlet);
    // Removes what the document holds for a deleted imlet.
    void forget(const QUuid &imletID);
    AccessDecision refusal(const QString &person, const std::optional<QUuid> &imlet) const;
    // Who made the contact. Someone who removed me stays refused when their
    // computer reaches mine: only my own successful contact with theirs
    // shows that we are connected again.
    enum class Contact { iReachedThem, theyReachedMe };
    // Contact with a peer, perhaps with the address it came from (observed)
    // or one it gave (claimed).
    void noteSeen(const QString &person, Contact contact, const std::optional<QString> &address = std::nullopt,
                  PeerAddresses::Source source = PeerAddresses::Source::observed);
    // Replaces what `owner` shares with me; returns what became available.
    QList<SharedImletInfo> updateReceived(const QString &owner, const QList<SharedImletInfo> &items);
    void ownerWithdrew(ShareRefusal reason, const QString &owner, const std::optional<QUuid> &imlet);
    void removeReceived(const ReceivedImlet &item);

    // Off for the whole process unless something turns it on; while off no
    // imlet accepts feedback, whatever the document lists.
    static bool feedbackFeatureFlag();
    static void setFeedbackFeatureFlag(bool on);

signals:
    void changed();
    void accessChanged();
    void ticketEnded(const PairingTicket &ticket);
    void inviteAccepted(const Connection &connection);
    // The notice for the user when an unreadable file was moved aside.
    void unreadableFileKept(const QString &path, const QString &notice);

private:
    void commit(bool notify);
    bool moveUnreadableAside();
    void dropShareRequest(const QString &person, const QString &imletKey);
    qsizetype indexOf(const QString &connectionID) const;
    // A connection for the sender of `invite`, waiting, added now.
    Connection newConnection(const ProfileInvite &invite) const;
    void forgetRemoval(const QString &person);

    Profile m_profile;
    QString m_file;
    Clock m_now;
    SharingFile m_data;
    bool m_unreadable = false;   // the file on disk is one this store could not read
    bool m_savesBlocked = false; // it could not be moved aside
    QString m_kept;
};
