/*
 * Turns the sharing records into JSON objects and back, and derives the few values shown from
 * them, such as a ticket's remaining days. Each toJson() has a fromJson() that must use the same
 * keys and encodings. A fromJson() fills a local record while one JsonFields collects failures,
 * and hands the record out only if ok() still holds at the end. Enums travel as the texts of
 * rawValue(), dates through sharingDateJson(), and nested records through their own toJson() and
 * fromJson().
 */
#include "SharingRecords.h"

#include "Crypto.h"
#include "ProfileStore.h"
#include "SharedJsonWriter.h"
#include "SharingJson.h"
#include "Timestamp.h"
#include "UuidText.h"

#include <QJsonArray>

#include <cmath>

namespace {

// The writer is built at the first call and kept until the program ends, so converting many dates
// builds it once. C++ runs that construction a single time even when several threads get here
// together.
const SharedJsonWriter &writer()
{
    static const SharedJsonWriter shared = makeSharedJsonWriter();
    return shared;
}

void putOptional(QJsonObject &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

// Tests whether a value is present, not whether it is true: an isNew that holds false is written
// as false, and one without a value leaves no key behind.
void putOptional(QJsonObject &object, const char *key, const std::optional<bool> &value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

void putOptional(QJsonObject &object, const char *key, const std::optional<QDateTime> &value)
{
    if (value)
        object.insert(QLatin1String(key), sharingDateJson(*value));
}

// Keeps the order of the list, which carries meaning for Connection::addresses.
QJsonArray textArray(const QStringList &texts)
{
    QJsonArray array;
    for (const QString &text : texts)
        array.append(text);
    return array;
}

}

QJsonValue sharingDateJson(const QDateTime &date)
{
    return writer().dateText(date);
}

std::optional<QDateTime> sharingDate(const QJsonValue &value)
{
    // Refused before parsing, because toString() would turn a number or null into an empty text.
    if (!value.isString())
        return std::nullopt;
    return wholeSecondDate(value.toString());
}

QJsonObject SharedImletInfo::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("isRunning"), isRunning},
        {QStringLiteral("canStart"), canStart},
    };
    putOptional(object, "acceptsFeedback", acceptsFeedback);
    // toBase64() by default uses the standard alphabet and keeps the "=" fill, which
    // strictBase64() asks for.
    if (icon)
        object.insert(QStringLiteral("icon"), QString::fromLatin1(icon->toBase64()));
    return object;
}

std::optional<SharedImletInfo> SharedImletInfo::fromJson(const QJsonValue &value)
{
    JsonFields in(value);
    SharedImletInfo info;
    in.uuid("id", info.id);
    in.text("name", info.name);
    in.text("summary", info.summary);
    in.text("kind", info.kind);
    in.flag("isRunning", info.isRunning);
    in.flag("canStart", info.canStart);
    in.optionalFlag("acceptsFeedback", info.acceptsFeedback);
    in.optionalBytes("icon", info.icon);
    if (!in.ok())
        return std::nullopt;
    return info;
}

QString rawValue(ShareRefusal refusal)
{
    switch (refusal) {
    case ShareRefusal::removed: return QStringLiteral("removed");
    case ShareRefusal::unshared: return QStringLiteral("unshared");
    case ShareRefusal::awaitingApproval: return QStringLiteral("awaitingApproval");
    case ShareRefusal::notRunning: return QStringLiteral("notRunning");
    case ShareRefusal::didNotStart: return QStringLiteral("didNotStart");
    case ShareRefusal::unknown: return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumerators, such as a cast integer. The null text it
    // gives matches nothing in shareRefusal().
    return {};
}

// Compares with rawValue(), so each spelling stands in one place and must match in case. A new
// enumerator has to join this list too, or it could be written but not read back. Text that
// matches nothing gives no value; it does not become ShareRefusal::unknown, which only the text
// "unknown" yields.
std::optional<ShareRefusal> shareRefusal(QStringView raw)
{
    for (ShareRefusal r : {ShareRefusal::removed, ShareRefusal::unshared, ShareRefusal::awaitingApproval,
                           ShareRefusal::notRunning, ShareRefusal::didNotStart, ShareRefusal::unknown}) {
        if (raw == rawValue(r))
            return r;
    }
    return std::nullopt;
}

QString rawValue(Connection::State state)
{
    switch (state) {
    case Connection::State::waiting: return QStringLiteral("waiting");
    case Connection::State::connected: return QStringLiteral("connected");
    case Connection::State::needsMyApproval: return QStringLiteral("needsMyApproval");
    case Connection::State::removedByThem: return QStringLiteral("removedByThem");
    }
    return {};
}

// A text outside these four makes JsonFields::state() fail, and with it the whole connection.
std::optional<Connection::State> connectionState(QStringView raw)
{
    using S = Connection::State;
    for (S s : {S::waiting, S::connected, S::needsMyApproval, S::removedByThem}) {
        if (raw == rawValue(s))
            return s;
    }
    return std::nullopt;
}

std::optional<QString> Connection::fingerprint() const
{
    const auto key = Crypto::fromBase64(signingKey);
    if (!key)
        return std::nullopt;
    // Taken from the decoded key, not from its base64 text.
    return ProfileStore::fingerprint(*key);
}

QJsonObject Connection::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("mac"), mac},
        {QStringLiteral("signingKey"), signingKey},
        {QStringLiteral("agreementKey"), agreementKey},
        {QStringLiteral("state"), rawValue(state)},
        {QStringLiteral("addedAt"), sharingDateJson(addedAt)},
        {QStringLiteral("addresses"), textArray(addresses)},
    };
    putOptional(object, "email", email);
    putOptional(object, "lastSeen", lastSeen);
    putOptional(object, "isNew", isNew);
    return object;
}

std::optional<Connection> Connection::fromJson(const QJsonValue &value)
{
    JsonFields in(value);
    Connection c;
    in.text("id", c.id);
    in.text("name", c.name);
    in.text("mac", c.mac);
    in.optionalText("email", c.email);
    in.text("signingKey", c.signingKey);
    in.text("agreementKey", c.agreementKey);
    in.state("state", c.state, connectionState);
    in.date("addedAt", c.addedAt);
    in.optionalDate("lastSeen", c.lastSeen);
    in.texts("addresses", c.addresses);
    in.optionalFlag("isNew", c.isNew);
    if (!in.ok())
        return std::nullopt;
    return c;
}

// The owner's part keeps equal imlet UUIDs from two owners apart.
QString ReceivedImlet::id() const
{
    return ownerID + QLatin1Char('/') + uuidText(info.id);
}

QString ReceivedImlet::statusText(bool reachable) const
{
    // Asked first, so that a stored isRunning never shows an imlet as running while its owner's
    // computer is out of reach.
    if (!reachable)
        return QStringLiteral("Can't reach computer");
    return info.isRunning ? QStringLiteral("Running") : QStringLiteral("Not running");
}

QString rawValue(ReceivedImlet::State state)
{
    switch (state) {
    case ReceivedImlet::State::available: return QStringLiteral("available");
    case ReceivedImlet::State::unshared: return QStringLiteral("unshared");
    case ReceivedImlet::State::ownerRemovedMe: return QStringLiteral("ownerRemovedMe");
    }
    return {};
}

std::optional<ReceivedImlet::State> receivedState(QStringView raw)
{
    using S = ReceivedImlet::State;
    for (S s : {S::available, S::unshared, S::ownerRemovedMe}) {
        if (raw == rawValue(s))
            return s;
    }
    return std::nullopt;
}

QJsonObject ReceivedImlet::toJson() const
{
    QJsonObject object{
        {QStringLiteral("ownerID"), ownerID},
        {QStringLiteral("info"), info.toJson()},
        {QStringLiteral("state"), rawValue(state)},
    };
    putOptional(object, "lastChecked", lastChecked);
    return object;
}

std::optional<ReceivedImlet> ReceivedImlet::fromJson(const QJsonValue &value)
{
    JsonFields in(value);
    ReceivedImlet r;
    in.text("ownerID", r.ownerID);
    // When SharedImletInfo::fromJson() gives nothing, record() marks `in` as failed, so a received
    // imlet never exists without a readable info.
    in.record("info", r.info, SharedImletInfo::fromJson);
    in.state("state", r.state, receivedState);
    in.optionalDate("lastChecked", r.lastChecked);
    if (!in.ok())
        return std::nullopt;
    return r;
}

QJsonObject InviteLink::toJson() const
{
    QJsonObject object{{QStringLiteral("url"), url}};
    putOptional(object, "id", id);
    putOptional(object, "revokeToken", revokeToken);
    return object;
}

std::optional<InviteLink> InviteLink::fromJson(const QJsonValue &value)
{
    JsonFields in(value);
    InviteLink link;
    in.text("url", link.url);
    in.optionalText("id", link.id);
    in.optionalText("revokeToken", link.revokeToken);
    if (!in.ok())
        return std::nullopt;
    return link;
}

bool PairingTicket::isLive(const QDateTime &now) const
{
    // Compared in milliseconds: the limit is 604800 * 1000 = 604800000, so an age of 604799999 is
    // still live and 604800000 is not.
    return createdAt.msecsTo(now) < qint64(lifetime.count()) * 1000;
}

int PairingTicket::daysLeft(const QDateTime &now) const
{
    const double age = double(createdAt.msecsTo(now)) / 1000.0;
    // A part of a day counts as a whole one: after a day and a half the age is 129600, and (604800
    // - 129600) / 86400 = 5.5 becomes 6.
    const double left = std::ceil((double(lifetime.count()) - age) / 86400.0);
    // From an age of seven days on, `left` is 0 or less and is raised to 1, so this number cannot
    // tell that a ticket has run out; isLive() does. A createdAt one day after `now` gives 8.
    return left < 1 ? 1 : int(left);
}

QJsonObject PairingTicket::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("secret"), secret},
        {QStringLiteral("createdAt"), sharingDateJson(createdAt)},
    };
    if (imletID)
        object.insert(QStringLiteral("imletID"), uuidText(*imletID));
    if (link)
        object.insert(QStringLiteral("link"), link->toJson());
    putOptional(object, "isReusable", isReusable);
    putOptional(object, "connectsOne", connectsOne);
    // An empty list is written as [], which keeps it distinct in the JSON from having no list.
    if (blocked)
        object.insert(QStringLiteral("blocked"), textArray(*blocked));
    return object;
}

std::optional<PairingTicket> PairingTicket::fromJson(const QJsonValue &value)
{
    JsonFields in(value);
    PairingTicket t;
    in.text("id", t.id);
    in.text("secret", t.secret);
    in.date("createdAt", t.createdAt);
    in.optionalUuid("imletID", t.imletID);
    // A missing link leaves t.link empty, but one that is present and unreadable fails the whole
    // ticket instead of giving a ticket without a link.
    in.optionalRecord("link", t.link, InviteLink::fromJson);
    in.optionalFlag("isReusable", t.isReusable);
    in.optionalFlag("connectsOne", t.connectsOne);
    in.optionalTexts("blocked", t.blocked);
    if (!in.ok())
        return std::nullopt;
    return t;
}

QString lowercasedFirstLetter(const QString &text)
{
    // at(0) below needs at least one code unit.
    if (text.isEmpty())
        return text;
    // A letter outside the basic plane takes two code units.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    // Only the first letter changes: "Not running" becomes "n" + "ot running".
    return text.left(first).toLower() + text.mid(first);
}
