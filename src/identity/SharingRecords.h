#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>

#include <chrono>
#include <optional>

// The records two computers that share imlets remember each other by. Each
// reads itself from a JSON value strictly: a required field missing or of
// the wrong type, a date that is not whole seconds in UTC, a UUID or state
// text that does not parse makes the record unreadable, so a file another
// version wrote is never half understood. Absent and null optional fields
// read as absent; keys no record knows are ignored.

// What a peer sees of one shared imlet; also what travels between computers
// and what an invite may offer.
struct SharedImletInfo {
    QUuid id;
    QString name;
    QString summary;
    QString kind; // "App", "Document" or "Link", as the owner shows it
    bool isRunning = false;
    bool canStart = false;
    std::optional<bool> acceptsFeedback;
    std::optional<QByteArray> icon;

    bool operator==(const SharedImletInfo &) const = default;

    QJsonObject toJson() const;
    static std::optional<SharedImletInfo> fromJson(const QJsonValue &value);
};

// Why the owner's computer refuses a viewer's request.
enum class ShareRefusal { removed, unshared, awaitingApproval, notRunning, didNotStart, unknown };
QString rawValue(ShareRefusal refusal);
std::optional<ShareRefusal> shareRefusal(QStringView raw);

// One person and computer this one is connected with.
struct Connection {
    enum class State { waiting, connected, needsMyApproval, removedByThem };

    QString id; // the person id
    QString name;
    QString mac;
    std::optional<QString> email;
    QString signingKey;   // standard base64, kept as written
    QString agreementKey; // standard base64, or empty when their card had none
    State state = State::waiting;
    QDateTime addedAt;
    std::optional<QDateTime> lastSeen;
    QStringList addresses; // "host:port", most useful first
    std::optional<bool> isNew;

    bool operator==(const Connection &) const = default;

    // The code both people compare to know the stored key is the one the
    // other holds; nothing when the stored key is not base64.
    std::optional<QString> fingerprint() const;

    QJsonObject toJson() const;
    static std::optional<Connection> fromJson(const QJsonValue &value);
};
QString rawValue(Connection::State state);
std::optional<Connection::State> connectionState(QStringView raw);

// An imlet someone shares with me.
struct ReceivedImlet {
    enum class State { available, unshared, ownerRemovedMe };

    QString ownerID;
    SharedImletInfo info;
    State state = State::available;
    std::optional<QDateTime> lastChecked;

    bool operator==(const ReceivedImlet &) const = default;

    // "<owner id>/<upper-case UUID>": the same owner and imlet are one item.
    QString id() const;
    QString statusText(bool reachable) const;

    QJsonObject toJson() const;
    static std::optional<ReceivedImlet> fromJson(const QJsonValue &value);
};
QString rawValue(ReceivedImlet::State state);
std::optional<ReceivedImlet::State> receivedState(QStringView raw);

// The link handed out for a ticket; a short web link also has the id and
// revoke token of its box.
struct InviteLink {
    QString url;
    std::optional<QString> id;
    std::optional<QString> revokeToken;

    bool operator==(const InviteLink &) const = default;

    QJsonObject toJson() const;
    static std::optional<InviteLink> fromJson(const QJsonValue &value);
};

// An invite handed out by this computer.
struct PairingTicket {
    static constexpr std::chrono::seconds lifetime{604800};

    QString id;     // a UUID's text in lower case
    QString secret; // standard base64 of 32 random bytes, kept as written
    QDateTime createdAt;
    std::optional<QUuid> imletID;
    std::optional<InviteLink> link;
    std::optional<bool> isReusable;
    std::optional<bool> connectsOne;
    std::optional<QStringList> blocked;

    bool operator==(const PairingTicket &) const = default;

    // A ticket exactly seven days old is no longer live; one dated in the
    // future is.
    bool isLive(const QDateTime &now) const;
    // The whole days the share sheet shows, never fewer than 1.
    int daysLeft(const QDateTime &now) const;

    QJsonObject toJson() const;
    static std::optional<PairingTicket> fromJson(const QJsonValue &value);
};

// "Running" → "running"; the sidebar puts a status after other words.
QString lowercasedFirstLetter(const QString &text);

// Dates as the sharing file writes them: whole seconds in UTC with "Z".
QJsonValue sharingDateJson(const QDateTime &date);
std::optional<QDateTime> sharingDate(const QJsonValue &value);
