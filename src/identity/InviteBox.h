#pragma once

#include "ProfileInvite.h"
#include "SharingRecords.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class InviteShelf;

// Invites as web links. A short link names a box on the invite shelf and
// carries the key that opens it in its fragment, which browsers never send,
// so the service only ever holds what it cannot read; a whole link carries
// the invite itself in the fragment.
namespace InviteBox {

// The link handed out, as its ticket keeps it.
using Link = InviteLink;

// A link found in pasted text.
struct Found {
    enum class Kind {
        stored,
        whole,
    };
    Kind kind = Kind::whole;
    QString id;
    QString key;
    QString payload;

    bool operator==(const Found &other) const = default;
};

// "https://<host>/i/".
QString linkBase(const QString &host);

// Seals the invite into a box on `shelf` and answers the short link; without
// a shelf, or when sealing or storing fails, answers the whole link, whose
// offered imlet goes without its icon to keep the link short. `done` runs
// once, on a later turn of the event loop.
void make(const ProfileInvite &invite, InviteShelf *shelf, const QString &host, std::function<void(Link)> done);

// The first invite link on `host` in `text`.
std::optional<Found> find(const QString &text, const QString &host);

std::optional<QString> open(const QString &box, const QByteArray &key, const QString &id);
std::optional<QString> seal(const QString &payload, const QString &id, const QByteArray &key);
std::optional<QByteArray> data(const QString &base64URL);
// Ten characters from digits and letters of both cases, each drawn uniformly.
QString newID();
QByteArray associatedData(const QString &id);
QString sha256Hex(const QString &text);

}
