#pragma once

#include "Crypto.h"
#include "ProfileInvite.h"
#include "SharePermission.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>

#include <memory>

class Defaults;
class IdentityKeyStorage;

// The user's sharing identity: the profile others see (texts and settings
// kept in the defaults, a photo in the profile folder) and the two identity
// keys, an Ed25519 signing key whose public key names the person and an
// X25519 key for pairing. The keys are read on their first use and then kept
// in memory. When they cannot be read (a locked keyring, an unreadable file)
// none are made: the profile goes without keys until the next launch and
// says so in keysNotice, since a new identity would break every pairing.
class ProfileStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString macName READ macName WRITE setMacName NOTIFY macNameChanged)
    Q_PROPERTY(QString organization READ organization WRITE setOrganization NOTIFY organizationChanged)
    Q_PROPERTY(int photoVersion READ photoVersion NOTIFY photoVersionChanged)
    Q_PROPERTY(bool isDiscoverable READ isDiscoverable WRITE setDiscoverable NOTIFY isDiscoverableChanged)
    Q_PROPERTY(QString defaultPermission READ defaultPermissionText WRITE setDefaultPermissionText NOTIFY
                   defaultPermissionChanged)
    Q_PROPERTY(bool asksOnFirstConnection READ asksOnFirstConnection WRITE setAsksOnFirstConnection NOTIFY
                   asksOnFirstConnectionChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY nameChanged)
    Q_PROPERTY(QString keysNotice READ keysNotice NOTIFY keysNoticeChanged)

public:
    // Reads the stored settings only; no key is touched until one is needed.
    ProfileStore(Defaults &defaults, const QString &folder, std::shared_ptr<IdentityKeyStorage> keys,
                 QObject *parent = nullptr);
    ~ProfileStore() override;

    // The process-wide profile: the shared defaults, "Profile" beside the
    // registry file, and the identity where `identity.storage` says.
    static ProfileStore &shared();

    QString folder() const { return m_folder; }

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString macName() const { return m_macName; }
    void setMacName(const QString &macName);
    QString organization() const { return m_organization; }
    void setOrganization(const QString &organization);
    int photoVersion() const { return m_photoVersion; }
    bool isDiscoverable() const { return m_isDiscoverable; }
    void setDiscoverable(bool discoverable);
    SharePermission defaultPermission() const { return m_defaultPermission; }
    void setDefaultPermission(SharePermission permission);
    QString defaultPermissionText() const;
    void setDefaultPermissionText(const QString &raw);
    bool asksOnFirstConnection() const { return m_asksOnFirstConnection; }
    void setAsksOnFirstConnection(bool asks);

    // Loads the identity keys, or makes and stores them when there are none
    // (or too few bytes); once per launch. Returns whether keys are there.
    bool loadKeys();
    bool hasKeys();
    // Empty when the keys could not be loaded; otherwise why the profile
    // has no keys this launch.
    QString keysNotice() const { return m_keysNotice; }

    // Each of these loads the keys first; without keys they answer empty.
    QByteArray publicKey();
    QByteArray agreementPublicKey();
    Crypto::SecretBytes agreementPrivateKey();
    Q_INVOKABLE QString id();
    Q_INVOKABLE QString fingerprint();
    QByteArray sign(const QByteArray &message);
    // The own identity card, without ticket, addresses or offer.
    ProfileInvite makeInvite();
    // The QR code of the card's invite text; a null image without keys.
    QImage inviteQRCode(int size = 220);

    QString initials() const;

    QString photoPath() const;
    // Read from the file on every call; a null image when there is none.
    QImage photo() const;
    // Makes the photo from a picture file, filling a 256 × 256 square; on
    // failure the old photo stays and `error` says why.
    bool setPhoto(const QString &path, QString *error = nullptr);
    Q_INVOKABLE void removePhoto();
    // Where a picture of `size` lands in the photo's square: scaled to fill
    // it, centred, the overflow cut off.
    static QRectF photoPlacement(const QSizeF &size);

    static QString fingerprint(const QByteArray &publicKey);
    static QString peerID(const QByteArray &publicKey);
    static QByteArray keyProofMessage(const QString &agreementKey);

signals:
    void nameChanged();
    void emailChanged();
    void macNameChanged();
    void organizationChanged();
    void photoVersionChanged();
    void isDiscoverableChanged();
    void defaultPermissionChanged();
    void asksOnFirstConnectionChanged();
    void keysNoticeChanged();

private:
    void setText(QString &field, const QString &value, const char *key, void (ProfileStore::*changed)());

    Defaults &m_defaults;
    QString m_folder;
    std::shared_ptr<IdentityKeyStorage> m_keys;

    std::optional<Crypto::SecretBytes> m_identity;
    std::optional<Crypto::SecretBytes> m_agreement;
    QByteArray m_publicKey;
    QByteArray m_agreementPublicKey;
    bool m_keysFailed = false;
    QString m_keysNotice;

    QString m_name;
    QString m_email;
    QString m_macName;
    QString m_organization;
    int m_photoVersion = 0;
    bool m_isDiscoverable = false;
    SharePermission m_defaultPermission = SharePermission::open;
    bool m_asksOnFirstConnection = true;
};
