/*
 * Builds and reads invite links in two forms: one carries the whole payload after the #, the other
 * an id and the key to an encrypted box on a shelf. Making a link seals and stores the payload,
 * and falls back to the whole form when there is no shelf or either step fails. For reading, find
 * picks the link out of a text, and open decrypts a box with the key and id.
 */
#include "InviteBox.h"

#include "Crypto.h"
#include "CryptoLabels.h"
#include "WebInviteShelf.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

namespace InviteBox {

namespace {

constexpr int idLength = 10;
constexpr int keyTextLength = 22;
constexpr int keySize = 16;
constexpr int tokenSize = 32;
constexpr int smallestBox = 12 + 16;

QString payloadOf(const ProfileInvite &invite)
{
    return invite.link().mid(ProfileInvite::linkPrefix().size());
}

Link wholeLink(ProfileInvite invite, const QString &host)
{
    // The invite is a copy, so only this link loses the icon, which would lengthen it; a sealed
    // box keeps it.
    if (invite.offer)
        invite.offer->icon.reset();
    return {linkBase(host) + u'#' + payloadOf(invite), std::nullopt, std::nullopt};
}

void later(std::function<void()> work)
{
    // Lets make return before done runs on the paths that never reach the shelf; needs a running
    // event loop.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
}

}

QString linkBase(const QString &host)
{
    return QStringLiteral("https://") + host + QStringLiteral("/i/");
}

void make(const ProfileInvite &invite, InviteShelf *shelf, const QString &host, std::function<void(Link)> done)
{
    if (!shelf) {
        later([invite, host, done] { done(wholeLink(invite, host)); });
        return;
    }
    const QString id = newID();
    QByteArray key = Crypto::randomBytes(keySize);
    QByteArray token = Crypto::randomBytes(tokenSize);
    const QString keyText = Crypto::toBase64URL(key);
    const QString tokenText = Crypto::toBase64URL(token);
    const auto box = seal(payloadOf(invite), id, key);
    // Wiped after sealing, which needs the raw key, and before the early return, so both paths are
    // covered.
    Crypto::cleanse(key);
    Crypto::cleanse(token);
    if (!box) {
        later([invite, host, done] { done(wholeLink(invite, host)); });
        return;
    }
    // The shelf gets the hash of the token's base64url text, not of its raw bytes; the token
    // itself goes only to done.
    shelf->put(id, *box, sha256Hex(tokenText), [=](bool stored) {
        if (stored)
            done({linkBase(host) + id + u'#' + keyText, id, tokenText});
        else
            done(wholeLink(invite, host));
    });
}

std::optional<Found> find(const QString &text, const QString &host)
{
    const QString base = linkBase(host);
    const QRegularExpression pattern(QRegularExpression::escape(base) + QStringLiteral("[0-9A-Za-z]*#[A-Za-z0-9_-]+"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QStringList pieces = match.captured().mid(base.size()).split(u'#');
    if (pieces.size() != 2)
        return std::nullopt;
    Found found;
    if (pieces.at(0).isEmpty()) {
        found.kind = Found::Kind::whole;
        found.payload = pieces.at(1);
        return found;
    }
    // 16 key bytes make 22 base64url characters without padding; a letter glued to the end makes
    // 23, and the link is not accepted.
    if (pieces.at(0).size() == idLength && pieces.at(1).size() == keyTextLength) {
        found.kind = Found::Kind::stored;
        found.id = pieces.at(0);
        found.key = pieces.at(1);
        return found;
    }
    return std::nullopt;
}

std::optional<QString> open(const QString &box, const QByteArray &key, const QString &id)
{
    const auto sealed = data(box);
    if (!sealed || sealed->size() < smallestBox)
        return std::nullopt;
    // The id is authenticated with the box, so a box sealed for another id does not open.
    auto plain = Crypto::aesGcmOpen(key, *sealed, associatedData(id));
    if (!plain)
        return std::nullopt;
    // Stateless makes a character cut off at the end an error; hasError tells this only once the
    // conversion has run.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString payload = utf8(*plain);
    if (utf8.hasError())
        return std::nullopt;
    return payload;
}

std::optional<QString> seal(const QString &payload, const QString &id, const QByteArray &key)
{
    const auto sealed = Crypto::aesGcmSeal(key, payload.toUtf8(), associatedData(id));
    if (!sealed)
        return std::nullopt;
    return Crypto::toBase64URL(*sealed);
}

std::optional<QByteArray> data(const QString &base64URL)
{
    return Crypto::fromBase64URL(base64URL);
}

QString newID()
{
    // These characters must stay within those the pattern in find allows for an id.
    return Crypto::randomText(idLength, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

QByteArray associatedData(const QString &id)
{
    return QByteArray(CryptoLabels::inviteBox) + id.toUtf8();
}

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(Crypto::sha256(text.toUtf8()).toHex());
}

}
