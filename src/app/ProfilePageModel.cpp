/*
 * Puts one user profile behind the properties of the profile page. Getters and setters ask
 * profile() on every call, so no copy of the texts is held here; only the drop highlight and the
 * photo message are the model's own. setStore and setProfile may change which profile that is, and
 * both end in follow(), which moves the signal connections across and tells the page to read
 * everything again. Setters emit nothing for the profile's values themselves: the change comes
 * back as the profile's own signal, passed on as profileChanged or photoChanged.
 */
#include "ProfilePageModel.h"

#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "SecretService.h"
#include "SharePermission.h"
#include "SharingCenter.h"


ProfilePageModel::ProfilePageModel(QObject *parent)
    : QObject(parent)
{
}

void ProfilePageModel::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    // Passing this as the receiver also drops the lambda connected below, because it was connected
    // with this as its context object.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    // The store may swap its sharing center later, and with it the profile, so the profile is
    // looked up again each time rather than once.
    if (m_store)
        connect(m_store, &RegistryStore::sharingCenterChanged, this, [this] { follow(&profile()); });
    follow(&profile());
}

void ProfilePageModel::setProfile(ProfileStore *profile)
{
    // Null gives up the own profile, and the lookup falls back to the store's or the shared one.
    m_own = profile;
    follow(&this->profile());
}

// The first match wins: the caller's own profile, then the sharing center's, then the process-wide
// one. There is always something to return, so callers need no null check. With an own profile
// set, a change of store changes nothing here.
ProfileStore &ProfilePageModel::profile() const
{
    if (m_own)
        return *m_own;
    if (m_store && m_store->sharing())
        return m_store->sharing()->profile();
    return ProfileStore::shared();
}

void ProfilePageModel::follow(ProfileStore *profile)
{
    // Connecting the same profile twice would deliver each signal twice, so the connections move
    // only when the profile differs. A followed profile that was destroyed reads as null and needs
    // no disconnect.
    if (m_followed != profile) {
        if (m_followed)
            disconnect(m_followed, nullptr, this, nullptr);
        m_followed = profile;
        // The photo is left out of this list because it has its own signal; editing a text then
        // does not make the page fetch the picture again.
        for (const auto signal :
             {&ProfileStore::nameChanged, &ProfileStore::emailChanged, &ProfileStore::macNameChanged,
              &ProfileStore::organizationChanged, &ProfileStore::isDiscoverableChanged,
              &ProfileStore::defaultPermissionChanged, &ProfileStore::keysNoticeChanged})
            connect(profile, signal, this, &ProfilePageModel::profileChanged);
        connect(profile, &ProfileStore::photoVersionChanged, this, &ProfilePageModel::photoChanged);
    }
    // Sent even when the profile is the same, since profileChanged is also the notifier of the
    // store property.
    emit profileChanged();
    emit photoChanged();
}

QString ProfilePageModel::name() const
{
    return profile().name();
}

void ProfilePageModel::setName(const QString &name)
{
    profile().setName(name);
}

QString ProfilePageModel::email() const
{
    return profile().email();
}

void ProfilePageModel::setEmail(const QString &email)
{
    profile().setEmail(email);
}

QString ProfilePageModel::macName() const
{
    return profile().macName();
}

void ProfilePageModel::setMacName(const QString &name)
{
    profile().setMacName(name);
}

QString ProfilePageModel::organization() const
{
    return profile().organization();
}

void ProfilePageModel::setOrganization(const QString &organization)
{
    profile().setOrganization(organization);
}

QString ProfilePageModel::nameTitle() const
{
    const QString name = profile().name();
    return name.isEmpty() ? QStringLiteral("Your name") : name;
}

QString ProfilePageModel::initials() const
{
    return profile().initials();
}

bool ProfilePageModel::hasPhoto() const
{
    return !profile().photo().isNull();
}

QImage ProfilePageModel::photo() const
{
    return profile().photo();
}

QString ProfilePageModel::photoLabel() const
{
    return hasPhoto() ? QStringLiteral("Your photo") : QStringLiteral("No photo");
}

void ProfilePageModel::setPhotoTargeted(bool targeted)
{
    if (m_photoTargeted == targeted)
        return;
    m_photoTargeted = targeted;
    emit photoTargetedChanged();
}

QString ProfilePageModel::fingerprint() const
{
    return profile().fingerprint();
}

QImage ProfilePageModel::inviteQRCode() const
{
    // Asked for anew on each read; hasInviteQRCode comes through here too and takes a null image
    // to mean there is no code.
    return profile().inviteQRCode(qrSize);
}

QString ProfilePageModel::idFooter() const
{
    // Reading the fingerprint made the identity if there was none, and
    // with it the record of where it is kept.
    profile().fingerprint();
    const QString storage = Defaults::shared().value(RecordedIdentityKeyStorage::settingKey()).toString();
    bool keyring = storage == RecordedIdentityKeyStorage::secretServiceValue();
    // With no recorded place, the text goes by whether the session has a secret service.
    if (storage.isEmpty())
        keyring = SecretServiceClient::sessionHasOne();
    return QStringLiteral("A key made on this computer and kept in ")
           + (keyring ? QStringLiteral("your keyring") : QStringLiteral("a private file on this computer"))
           + QStringLiteral("; it is how teammates' Imlets know it's you. To invite someone, open My Network. The "
                            "code above is for anyone who wants to double-check a connection.");
}

bool ProfilePageModel::isDiscoverable() const
{
    return profile().isDiscoverable();
}

void ProfilePageModel::setDiscoverable(bool discoverable)
{
    profile().setDiscoverable(discoverable);
}

QStringList ProfilePageModel::permissionTitles()
{
    QStringList titles;
    for (const SharePermission level : SharePermissions::all())
        titles.append(SharePermissions::title(level));
    return titles;
}

int ProfilePageModel::permissionIndex() const
{
    // The index is a position in SharePermissions::all(), the same order permissionTitles() uses,
    // so the two must keep sharing that list. A level missing from it gives -1.
    return int(SharePermissions::all().indexOf(profile().defaultPermission()));
}

void ProfilePageModel::setPermissionIndex(int index)
{
    const QList<SharePermission> levels = SharePermissions::all();
    // An index outside the list, such as -1 for no selection, leaves the permission as it was.
    if (index >= 0 && index < levels.size())
        profile().setDefaultPermission(levels.at(index));
}

QString ProfilePageModel::photoProblemText()
{
    return QStringLiteral("That file couldn't be read as a picture.");
}

void ProfilePageModel::setPhotoProblem(const QString &problem)
{
    if (m_photoProblem == problem)
        return;
    m_photoProblem = problem;
    emit photoProblemChanged();
}

void ProfilePageModel::usePhoto(const QUrl &file)
{
    // The profile refuses what is not a regular file and reads the picture's
    // size from its header before it decodes a byte of it.
    const bool changed = file.isLocalFile() && profile().setPhoto(file.toLocalFile());
    // A picture that is taken clears the message of an earlier failure. A URL that is not a local
    // file counts as a failure without reaching the profile.
    setPhotoProblem(changed ? QString() : photoProblemText());
}

void ProfilePageModel::useDropped(const QList<QUrl> &urls)
{
    if (!urls.isEmpty())
        usePhoto(urls.first());
}

void ProfilePageModel::removePhoto()
{
    profile().removePhoto();
}
