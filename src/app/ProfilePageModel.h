#pragma once

#include "RegistryStore.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>

class ProfileStore;

// The profile page of the settings window over the user's profile: the
// texts others see, the photo and the one message a failed photo change
// leaves, the fingerprint and its QR code, and the sharing defaults. Every
// edit goes to the profile at once, which keeps it; there is nothing to save.
class ProfilePageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The profile is the sharing center's when the store has one, else the
    // process-wide one; the store may be null.
    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY profileChanged)

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY profileChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY profileChanged)
    Q_PROPERTY(QString macName READ macName WRITE setMacName NOTIFY profileChanged)
    Q_PROPERTY(QString organization READ organization WRITE setOrganization NOTIFY profileChanged)
    // The name as the row shows it: "Your name" while it is empty.
    Q_PROPERTY(QString nameTitle READ nameTitle NOTIFY profileChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY profileChanged)

    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY photoChanged)
    // QImages, for ProfilePagePicture.
    Q_PROPERTY(QVariant photo READ photoValue NOTIFY photoChanged)
    Q_PROPERTY(QString photoLabel READ photoLabel NOTIFY photoChanged)
    Q_PROPERTY(QString photoProblem READ photoProblem NOTIFY photoProblemChanged)
    Q_PROPERTY(bool photoTargeted READ photoTargeted WRITE setPhotoTargeted NOTIFY photoTargetedChanged)

    Q_PROPERTY(QString fingerprint READ fingerprint NOTIFY profileChanged)
    Q_PROPERTY(QVariant inviteQRCode READ inviteQRCodeValue NOTIFY profileChanged)
    Q_PROPERTY(bool hasInviteQRCode READ hasInviteQRCode NOTIFY profileChanged)
    Q_PROPERTY(QString idFooter READ idFooter NOTIFY profileChanged)

    Q_PROPERTY(bool isDiscoverable READ isDiscoverable WRITE setDiscoverable NOTIFY profileChanged)
    Q_PROPERTY(QStringList permissionTitles READ permissionTitles CONSTANT)
    Q_PROPERTY(int permissionIndex READ permissionIndex WRITE setPermissionIndex NOTIFY profileChanged)

public:
    static constexpr int qrSize = 220;

    explicit ProfilePageModel(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    // For a profile of the caller's own; it must outlive the model.
    void setProfile(ProfileStore *profile);
    ProfileStore &profile() const;

    QString name() const;
    void setName(const QString &name);
    QString email() const;
    void setEmail(const QString &email);
    QString macName() const;
    void setMacName(const QString &name);
    QString organization() const;
    void setOrganization(const QString &organization);
    QString nameTitle() const;
    QString initials() const;

    bool hasPhoto() const;
    QImage photo() const;
    QVariant photoValue() const { return QVariant::fromValue(photo()); }
    QString photoLabel() const;
    QString photoProblem() const { return m_photoProblem; }
    bool photoTargeted() const { return m_photoTargeted; }
    void setPhotoTargeted(bool targeted);

    QString fingerprint() const;
    QImage inviteQRCode() const;
    QVariant inviteQRCodeValue() const { return QVariant::fromValue(inviteQRCode()); }
    bool hasInviteQRCode() const { return !inviteQRCode().isNull(); }
    QString idFooter() const;

    bool isDiscoverable() const;
    void setDiscoverable(bool discoverable);
    static QStringList permissionTitles();
    int permissionIndex() const;
    void setPermissionIndex(int index);

    // The picture chosen in the file dialog.
    Q_INVOKABLE void usePhoto(const QUrl &file);
    // What was dropped on the photo circle: only the first item counts; it
    // changes nothing when there is none.
    Q_INVOKABLE void useDropped(const QList<QUrl> &urls);
    Q_INVOKABLE void removePhoto();

    static QString photoProblemText();

signals:
    void profileChanged();
    void photoChanged();
    void photoProblemChanged();
    void photoTargetedChanged();

private:
    void follow(ProfileStore *profile);
    void setPhotoProblem(const QString &problem);

    QPointer<RegistryStore> m_store;
    QPointer<ProfileStore> m_own;
    QPointer<ProfileStore> m_followed;
    QString m_photoProblem;
    bool m_photoTargeted = false;
};
