#pragma once

#include "SharingCenter.h"
#include "SharingFile.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class InviteShelf;
class ProfileStore;
class RegistryStore;
class SharingHost;
class SharingPause;

// sharing.json as a test writes it before a center opens it, and that
// center, made as the application makes its own except that nobody finds it
// on the network and it listens on any free port.

// Me: `name` in the settings and a profile at `profilePath` whose keys live
// in memory.
std::unique_ptr<ProfileStore> myProfile(const QString &name, const QString &profilePath);

// A person as joining leaves them in the file: their laptop's name and a
// signing key; added three days ago unless `addedAt` says when.
Connection &addPerson(SharingFile &document, const QString &id, const QString &name,
                      Connection::State state = Connection::State::connected,
                      const std::optional<QDateTime> &addedAt = std::nullopt);
// What `id` may do with `imlet`; nullptr: nothing is written.
void shareWith(SharingFile &document, const QUuid &imlet, const QString &id, const char *level);
// `id` has asked me for `imlet`.
void addRequest(SharingFile &document, const QUuid &imlet, const QString &id);

// Writes `document` as `folder`/sharing.json; false when it could not.
bool writeSharingFile(const QString &folder, const SharingFile &document);

// A center over the sharing file in `folder`, not started yet; `host` is
// what its server answers peers from, the registry when none.
std::unique_ptr<SharingCenter> centerOver(ProfileStore &profile, const QString &folder, RegistryStore *registry,
                                          SharingPause *pause, InviteShelf *shelf = nullptr,
                                          std::unique_ptr<SharingHost> host = {});
// Starts `center` and waits until it says it has; false when it never did.
bool startAndWait(SharingCenter &center);
// Takes the center back from the store first, as the application closes.
void closeCenter(RegistryStore *store, std::unique_ptr<SharingCenter> &center);
