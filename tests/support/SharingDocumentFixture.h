#pragma once

#include "ProfileStore.h"
#include "ProjectRecord.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingFile.h"
#include "SharingPause.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class InviteShelf;
class SharingHost;

// sharing.json as a test writes it before a center opens it, and that
// center, made as the application makes its own except that nobody finds it
// on the network and it listens on any free port.

// Me: `name` in the settings and a profile at `profilePath` whose keys live
// in memory.
std::unique_ptr<ProfileStore> myProfile(const QString &name, const QString &profilePath);

// Writes `document` as `folder`/sharing.json; false when it could not.
bool writeSharingFile(const QString &folder, const SharingFile &document);

// A center over the sharing file in `folder`, not started yet; `host` is
// what its server answers peers from, the registry when none.
std::unique_ptr<SharingCenter> centerOver(ProfileStore &profile, const QString &folder, RegistryStore *registry,
                                          SharingPause *pause, InviteShelf *shelf = nullptr,
                                          std::unique_ptr<SharingHost> host = {});
// Starts `center` and waits until it says it has; false when it never did.
bool startAndWait(SharingCenter &center);

// One command imlet, Notes, in a real registry, and a pause of my own; the
// test sets up `document`, writes it into sharingFolder() and opens
// `center` over it. The store and my profile are the test's to make.
class SharingDocumentFixture : public Sandbox
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Where sharing.json goes: the application's folder in the home.
    virtual QString sharingFolder() const;

    // A person as joining leaves them in the file: their laptop's name and
    // a signing key; added three days ago unless `addedAt` says when.
    Connection &addPerson(const QString &id, const QString &name,
                          Connection::State state = Connection::State::connected,
                          const std::optional<QDateTime> &addedAt = std::nullopt);
    // What `id` may do with Notes; nullptr: nothing is written.
    void shareWith(const QString &id, const char *level);
    // `id` has asked me for Notes.
    void ask(const QString &id);
    // What sharing.json holds now for Notes and `id`; "" when nothing.
    QString stored(const QString &id) const;
    // Takes the center back from the store first, as the application
    // closes.
    void closeCenter();

    ProjectRecord notes;
    SharingFile document;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<SharingPause> pause;
    std::unique_ptr<SharingCenter> center;
};

// The same with a view on a window in `host`: motion is reduced, and any
// message Qt prints while the view, the center and the store live fails
// the test.
class SharingViewFixture : public SharingDocumentFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<ItemHost> host;
    MessageCatcher catcher;
};
