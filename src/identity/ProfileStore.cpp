/*
 * Holds the profile's texts and sharing settings in memory, writes each change through to the
 * defaults, and serves the identity keys, the invite and the photo. The constructor reads settings
 * only; what needs a key goes through loadKeys, which reads or makes both key pairs on first need
 * and caches them. makeInvite joins the trimmed texts with the public keys and a signature, and
 * inviteQRCode draws that invite's link. The photo lives only in its file, so m_photoVersion is
 * what tells a view to read it again.
 */
#include "ProfileStore.h"

#include "AtomicFile.h"
#include "ComputerName.h"
#include "CryptoLabels.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "QrCode.h"
#include "RegistryLocation.h"
#include "SecretService.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>

namespace {

// The constructor reads and the setters write under these same keys; renaming one makes the value
// already stored under it unreachable.
const char nameKey[] = "profile.name";
const char emailKey[] = "profile.email";
const char macKey[] = "profile.mac";
const char organizationKey[] = "profile.organization";
const char discoverableKey[] = "sharing.discoverable";
const char permissionKey[] = "sharing.permission";
const char askFirstKey[] = "sharing.askFirst";

constexpr int photoSide = 256;
// Length in bytes of one private key. The stored item is the signing key followed by the agreement
// key, 64 bytes in all.
constexpr int keySize = 32;
// A photo is read from a file the user picked; a picture that would take
// more memory than this to decode is refused rather than read.
constexpr int photoAllocationLimitMB = 256;

// Only spaces and tabs: a line break the user typed stays part of the name.
QString trimBlanks(const QString &text)
{
    // Both ends move inwards until they meet a character that is not blank. " Ann \n" becomes "Ann
    // \n": the line break stops the search from the right, so the space before it stays. A text of
    // blanks alone ends with start equal to end and gives an empty text.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Lets the invite tell a detail that was not filled in (no value) from a text.
std::optional<QString> presentUnlessEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Two lower-case digits per byte; peerID uses them as they are, fingerprint raises them to
// capitals.
QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

}

ProfileStore::ProfileStore(Defaults &defaults, const QString &folder, std::shared_ptr<IdentityKeyStorage> keys,
                           QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_folder(folder)
    , m_keys(std::move(keys))
{
    // Any value found is taken, even an empty text; only a missing one falls back to the system's
    // user name. The fallback is not written to the defaults, so it is asked for again at the next
    // start.
    if (const auto name = defaults.stringValue(QLatin1String(nameKey)))
        m_name = *name;
    else
        m_name = ComputerName::fullUserName();
    m_email = defaults.stringValue(QLatin1String(emailKey)).value_or(QString());
    if (const auto mac = defaults.stringValue(QLatin1String(macKey))) {
        m_macName = *mac;
    } else {
        m_macName = ComputerName::computerName();
        // Keeps the fallback from being empty when the system reports no name.
        if (m_macName.isEmpty())
            m_macName = QStringLiteral("Computer");
    }
    m_organization = defaults.stringValue(QLatin1String(organizationKey)).value_or(QString());
    // With nothing stored the profile starts out reserved: not discoverable here, and asking on a
    // first connection below.
    m_isDiscoverable = defaults.boolValue(QLatin1String(discoverableKey)).value_or(false);
    // The comparison is with the optional itself, so a missing value and an unknown text both end
    // up as open, the lesser permission.
    m_defaultPermission = defaults.stringValue(QLatin1String(permissionKey)) == QLatin1String("openAndStart")
        ? SharePermission::openAndStart
        : SharePermission::open;
    m_asksOnFirstConnection = defaults.boolValue(QLatin1String(askFirstKey)).value_or(true);
}

ProfileStore::~ProfileStore() = default;

namespace {

// The keyring and file backends and the record of which holds the identity,
// alive as long as the process.
struct DesktopIdentity {
    SecretServiceIdentityKeyStorage secretService;
    FileIdentityKeyStorage file {FileIdentityKeyStorage::defaultPath()};
};

}

// Both objects are created on the first call and never deleted, so the returned reference stays
// valid even while other static objects are being destroyed at exit.
ProfileStore &ProfileStore::shared()
{
    // Has to be made before the store, whose initializer uses its two backends.
    static DesktopIdentity *desktop = new DesktopIdentity;
    static ProfileStore *store = [] {
        // absolutePath drops the file name, so a registry at /a/b/file gives the folder
        // /a/b/Profile.
        const QString folder = QFileInfo(RegistryLocation::registryFilePath()).absolutePath() + QStringLiteral("/Profile");
        auto keys = std::make_shared<RecordedIdentityKeyStorage>(Defaults::shared(), desktop->secretService,
                                                                 desktop->file, SecretServiceClient::sessionHasOne());
        return new ProfileStore(Defaults::shared(), folder, keys);
    }();
    return *store;
}

// Shared by the four text setters. An equal value returns early, which stops two bound properties
// from setting each other without end. The field and the defaults are updated before the signal,
// so a slot that reads either one sees the new value.
void ProfileStore::setText(QString &field, const QString &value, const char *key, void (ProfileStore::*changed)())
{
    if (field == value)
        return;
    field = value;
    m_defaults.setValue(QLatin1String(key), value);
    emit(this->*changed)();
}

// The text is kept exactly as typed, outer blanks included; trimming happens only when makeInvite
// builds the card. Trimming here would eat a space while the user is still typing.
void ProfileStore::setName(const QString &name)
{
    setText(m_name, name, nameKey, &ProfileStore::nameChanged);
}

void ProfileStore::setEmail(const QString &email)
{
    setText(m_email, email, emailKey, &ProfileStore::emailChanged);
}

void ProfileStore::setMacName(const QString &macName)
{
    setText(m_macName, macName, macKey, &ProfileStore::macNameChanged);
}

void ProfileStore::setOrganization(const QString &organization)
{
    setText(m_organization, organization, organizationKey, &ProfileStore::organizationChanged);
}

void ProfileStore::setDiscoverable(bool discoverable)
{
    if (m_isDiscoverable == discoverable)
        return;
    m_isDiscoverable = discoverable;
    m_defaults.setValue(QLatin1String(discoverableKey), discoverable);
    emit isDiscoverableChanged();
}

void ProfileStore::setDefaultPermission(SharePermission permission)
{
    if (m_defaultPermission == permission)
        return;
    m_defaultPermission = permission;
    // The text written here has to match the one the constructor compares with, or the level would
    // fall back to open at the next start.
    m_defaults.setValue(QLatin1String(permissionKey), SharePermissions::rawValue(permission));
    emit defaultPermissionChanged();
}

QString ProfileStore::defaultPermissionText() const
{
    return SharePermissions::rawValue(m_defaultPermission);
}

// A text that names no level is ignored: the current level stays and no signal is sent.
void ProfileStore::setDefaultPermissionText(const QString &raw)
{
    if (const auto permission = SharePermissions::fromRawValue(raw))
        setDefaultPermission(*permission);
}

void ProfileStore::setAsksOnFirstConnection(bool asks)
{
    if (m_asksOnFirstConnection == asks)
        return;
    m_asksOnFirstConnection = asks;
    m_defaults.setValue(QLatin1String(askFirstKey), asks);
    emit asksOnFirstConnectionChanged();
}

// Works in local variables: reads the stored item, takes from it the keys it can, makes the
// others, saves the item where needed, and fills the members last. Public keys are not stored but
// derived from the private ones each time.
bool ProfileStore::loadKeys()
{
    if (m_identity && m_agreement)
        return true;
    // A failed read is remembered, so later calls answer at once without asking the storage again
    // and without sending the notice twice.
    if (m_keysFailed)
        return false;

    const IdentityLoad load = m_keys->load();
    // Only this outcome stops the load. Anything else goes on with the bytes it brought, and too
    // few of them lead to new keys, so a storage must report a read error as failed and not as an
    // empty item.
    if (load.outcome == IdentityLoad::Outcome::failed) {
        m_keysFailed = true;
        m_keysNotice = QStringLiteral("Imlet couldn't read your sharing identity, so sharing is off until Imlet "
                                      "starts again. Nothing was changed: your connections still know you.");
        emit keysNoticeChanged();
        return false;
    }
    const Crypto::SecretBytes stored = load.bytes;

    std::optional<Crypto::SecretBytes> signing;
    std::optional<QByteArray> signingPublic;
    // The two keys are checked for separately. An item of 32 to 63 bytes still yields the signing
    // key, so the person keeps their public key and id while only the agreement key is made new.
    if (stored.size() >= keySize) {
        signing = stored.mid(0, keySize);
        signingPublic = Crypto::signingPublicKey(*signing);
    }
    // Reached with too few bytes and also when no public key could be derived from them.
    if (!signingPublic) {
        auto pair = Crypto::newSigningKey();
        // Leaves the members untouched and m_keysFailed unset, so the next call tries again from
        // the start.
        if (!pair)
            return false;
        signing = pair->privateKey;
        signingPublic = pair->publicKey;
    }

    std::optional<Crypto::SecretBytes> agreement;
    std::optional<QByteArray> agreementPublic;
    bool madeAgreement = false;
    if (stored.size() >= 2 * keySize) {
        // The second half of the item: 32 bytes from offset 32.
        agreement = stored.mid(keySize, keySize);
        agreementPublic = Crypto::agreementPublicKey(*agreement);
    }
    if (!agreementPublic) {
        auto pair = Crypto::newAgreementKey();
        if (!pair)
            return false;
        agreement = pair->privateKey;
        agreementPublic = pair->publicKey;
        madeAgreement = true;
    }

    if (stored.size() < 2 * keySize || madeAgreement) {
        // The order must match the offsets used for reading above: signing key first, agreement
        // key second.
        QByteArray item = signing->bytes() + agreement->bytes();
        // A failed save leaves the old item as it was; these keys then serve
        // this launch only.
        m_keys->save(item);
        // This plain byte array holds both private keys, so it is wiped, but only after save has
        // returned; wiping it earlier would store the wiped bytes.
        Crypto::cleanse(item);
    }
    // All four members are set together once nothing can fail any more, so a load that gave up
    // halfway is never taken for a finished one. The moves come after the item was built, as that
    // still needed both keys.
    m_identity = std::move(signing);
    m_agreement = std::move(agreement);
    m_publicKey = *signingPublic;
    m_agreementPublicKey = *agreementPublic;
    return true;
}

bool ProfileStore::hasKeys()
{
    return loadKeys();
}

QByteArray ProfileStore::publicKey()
{
    return loadKeys() ? m_publicKey : QByteArray();
}

QByteArray ProfileStore::agreementPublicKey()
{
    return loadKeys() ? m_agreementPublicKey : QByteArray();
}

Crypto::SecretBytes ProfileStore::agreementPrivateKey()
{
    // The dereference relies on loadKeys: it returns true only when m_agreement holds a value.
    return loadKeys() ? *m_agreement : Crypto::SecretBytes();
}

// Uses the same static function that takes any public key, so whoever holds this person's public
// key computes the same id.
QString ProfileStore::id()
{
    return loadKeys() ? peerID(m_publicKey) : QString();
}

QString ProfileStore::fingerprint()
{
    return loadKeys() ? fingerprint(m_publicKey) : QString();
}

QByteArray ProfileStore::sign(const QByteArray &message)
{
    return loadKeys() ? Crypto::sign(*m_identity, message) : QByteArray();
}

// Also works without keys: the card then has an empty public key, no agreement key and no proof,
// but still carries the texts.
ProfileInvite ProfileStore::makeInvite()
{
    const bool keys = loadKeys();
    ProfileInvite invite(trimBlanks(m_name), trimBlanks(m_macName), presentUnlessEmpty(trimBlanks(m_email)),
                         presentUnlessEmpty(trimBlanks(m_organization)),
                         keys ? Crypto::toBase64(m_publicKey) : QString(),
                         keys ? std::optional<QString>(Crypto::toBase64(m_agreementPublicKey)) : std::nullopt);
    // The signing key signs the agreement key, so a receiver can check that both belong to the
    // same person. What is signed is the Base64 text in the card, not the raw bytes, which is why
    // the card must be filled first.
    if (keys)
        invite.keyProof = Crypto::toBase64(sign(keyProofMessage(*invite.agreementKey)));
    return invite;
}

QImage ProfileStore::inviteQRCode(int size)
{
    // Checked here because makeInvite would otherwise return a card without keys, and that would
    // be drawn as a code.
    if (!loadKeys())
        return {};
    return QrCode::image(makeInvite().link().toUtf8(), size);
}

// Takes the first two words, so "anna maria berg" gives "AM" and "anna" gives "A".
QString ProfileStore::initials() const
{
    // Skipping empty parts keeps doubled or leading spaces from counting as words.
    const QStringList words = m_name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString result;
    for (qsizetype i = 0; i < qMin<qsizetype>(2, words.size()); ++i) {
        const QString &word = words.at(i);
        // The first character as a reader sees it: a letter with its accents,
        // never half of a surrogate pair.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
        const qsizetype length = graphemes.toNextBoundary();
        // toNextBoundary gives -1 when it finds no boundary; one character is taken then.
        result += word.left(length > 0 ? length : 1).toUpper();
    }
    // Reached for an empty name or one made of spaces only.
    return result.isEmpty() ? QStringLiteral("?") : result;
}

QString ProfileStore::photoPath() const
{
    return m_folder + QStringLiteral("/photo.png");
}

QImage ProfileStore::photo() const
{
    if (!QFileInfo(photoPath()).isFile())
        return {};
    QImageReader reader(photoPath());
    reader.setAllocationLimit(photoAllocationLimitMB);
    return reader.read();
}

QRectF ProfileStore::photoPlacement(const QSizeF &size)
{
    // The larger of the two scales fills the square on both sides. For 512 × 256 they are 0.5 and
    // 1, so 1 is used and the result starts at x = -128 with its full 512 width: 128 pixels fall
    // off on each side. The lower bound of 1.0 prevents a division by zero for an empty size.
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal scale = std::max(photoSide / std::max(w, 1.0), photoSide / std::max(h, 1.0));
    return {(photoSide - w * scale) / 2, (photoSide - h * scale) / 2, w * scale, h * scale};
}

// Decodes, scales and encodes in memory and touches the stored photo only in the last step, so
// each earlier failure leaves it alone.
bool ProfileStore::setPhoto(const QString &path, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Reading a FIFO or a device would wait for a writer that never comes.
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("The picture could not be read."));
    QImageReader reader(path);
    reader.setAllocationLimit(photoAllocationLimitMB);
    const QImage source = reader.read();
    if (source.isNull())
        return fail(QStringLiteral("The picture could not be read."));

    QImage square(photoSide, photoSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. A picture with transparent parts needs a clear ground
    // beneath it.
    square.fill(Qt::transparent);
    {
        // The inner block ends the painter before the square is encoded. Source mode copies the
        // picture's pixels with their transparency instead of blending them, and the painter clips
        // what reaches past the square.
        QPainter painter(&square);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(photoPlacement(QSizeF(source.size())), source);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(square))
        return fail(QStringLiteral("The picture could not be saved as PNG."));
    // Mode 0600 lets only the owner read and write the file.
    if (const AtomicFile::Result written = AtomicFile::write(photoPath(), png, 0600); !written)
        return fail(written.error);
    // The path is the same for every photo, so only this number shows that the content changed; it
    // rises after the write, when a reader finds the new picture.
    ++m_photoVersion;
    emit photoVersionChanged();
    return true;
}

void ProfileStore::removePhoto()
{
    // The result is not looked at: the version rises and the signal is sent even when there was no
    // photo.
    QFile::remove(photoPath());
    ++m_photoVersion;
    emit photoVersionChanged();
}

// The first 8 bytes of the hash give 16 digits in four groups, such as "1A2B · 3C4D · 5E6F ·
// 7081", short enough for people to compare.
QString ProfileStore::fingerprint(const QByteArray &publicKey)
{
    const QString hex = hexOf(Crypto::sha256(publicKey).left(8)).toUpper();
    return QStringList {hex.mid(0, 4), hex.mid(4, 4), hex.mid(8, 4), hex.mid(12, 4)}.join(QStringLiteral(" \u00B7 "));
}

// The first 16 bytes of the hash as 32 lower-case digits. Its first half has the same digits as
// the fingerprint, apart from letter case and separators.
QString ProfileStore::peerID(const QByteArray &publicKey)
{
    return hexOf(Crypto::sha256(publicKey).left(16));
}

// The label in front ties the signature to this one purpose, so it cannot stand for a signature
// over another kind of message. Signer and checker must build exactly the same bytes.
QByteArray ProfileStore::keyProofMessage(const QString &agreementKey)
{
    return QByteArray(CryptoLabels::keyProof) + agreementKey.toUtf8();
}
