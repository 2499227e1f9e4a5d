/*
 * Builds a sharing center over a registry of two imlets and a prepared sharing.json, with
 * in-memory key storage and fake discovery in place of the real ones. SetUp makes only the
 * registry; a test calls startCenter() when it wants the center, and addOffers() after that. The
 * center holds plain pointers to the registry and the pause and is built on the profile, so
 * TearDown takes it down before them.
 */
#include "support/NetworkFixture.h"

#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingPause.h"

#include "support/FakeServiceDiscovery.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QFileInfo>

// Cy's signing key is 32 bytes of 0x01, whose code is known.
const char *const kNetworkSharingFile = R"({
  "connections": [
    {"id": "a0000000000000000000000000000010", "name": "Ann 10", "mac": "Studio",
     "signingKey": "AgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgI=", "agreementKey": "",
     "state": "connected", "addedAt": "2026-11-01T09:00:00Z", "lastSeen": "2026-12-31T10:00:00Z", "addresses": []},
    {"id": "a0000000000000000000000000000002", "name": "Ann 2", "mac": "Laptop", "email": "zed@example.com",
     "signingKey": "AwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwM=", "agreementKey": "",
     "state": "connected", "addedAt": "2026-11-02T09:00:00Z", "addresses": []},
    {"id": "b0000000000000000000000000000000", "name": "Bo Berg", "mac": "Workshop",
     "signingKey": "BAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQ=", "agreementKey": "",
     "state": "waiting", "addedAt": "2026-11-03T09:00:00Z", "addresses": []},
    {"id": "c0000000000000000000000000000000", "name": "Cy", "mac": "Desk",
     "signingKey": "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=", "agreementKey": "",
     "state": "needsMyApproval", "addedAt": "2026-11-04T09:00:00Z", "addresses": []},
    {"id": "d0000000000000000000000000000000", "name": "Dee", "mac": "Attic",
     "signingKey": "BQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQU=", "agreementKey": "",
     "state": "removedByThem", "addedAt": "2026-11-05T09:00:00Z", "lastSeen": "2026-12-01T10:00:00Z", "addresses": []},
    {"id": "e0000000000000000000000000000000", "name": "Eve New", "mac": "Kitchen",
     "signingKey": "BgYGBgYGBgYGBgYGBgYGBgYGBgYGBgYGBgYGBgYGBgY=", "agreementKey": "",
     "state": "connected", "addedAt": "2026-12-30T09:00:00Z", "lastSeen": "2026-12-31T11:00:00Z",
     "addresses": [], "isNew": true}
  ],
  "removed": [],
  "shares": {
    "6F9619FF-8B86-D011-B42D-00C04FC964FF": {
      "a0000000000000000000000000000010": "openAndStart",
      "a0000000000000000000000000000002": "open"
    },
    "7A000000-0000-4000-8000-000000000001": {"a0000000000000000000000000000010": "open"}
  },
  "received": [
    {"ownerID": "a0000000000000000000000000000002",
     "info": {"id": "A1B2C3D4-0000-4000-8000-000000000001", "name": "Drafts", "summary": "", "kind": "App",
              "isRunning": false, "canStart": false},
     "state": "available", "lastChecked": "2026-12-31T08:00:00Z"},
    {"ownerID": "d0000000000000000000000000000000",
     "info": {"id": "A1B2C3D4-0000-4000-8000-000000000002", "name": "Board", "summary": "", "kind": "Link",
              "isRunning": false, "canStart": false},
     "state": "ownerRemovedMe"}
  ],
  "tickets": [],
  "shareRequests": {
    "6F9619FF-8B86-D011-B42D-00C04FC964FF": ["b0000000000000000000000000000000"],
    "00000000-0000-4000-8000-0000000000AA": ["e0000000000000000000000000000000"]
  }
})";

void NetworkFixture::SetUp()
{
    Sandbox::SetUp();
    ProjectRecord notes = commandImlet(QStringLiteral("Notes"), "exit 0\n");
    // sharing.json names imlets by id. This one is shared with Ann 10 and Ann 2 and requested by
    // Bo, so a random id would leave those entries without an imlet.
    notes.id = QUuid(notesID);
    ProjectRecord site = commandImlet(QStringLiteral("Site"), "exit 0\n");
    // The id that sharing.json shares with Ann 10 alone.
    site.id = QUuid(siteID);
    writeRegistry({notes, site});
    registry = startedStore(registryPath());
}

void NetworkFixture::TearDown()
{
    // The registry was handed a plain pointer to the center, which must be withdrawn before the
    // center goes. The check covers a test whose registry was never made.
    if (registry)
        registry->setSharing(nullptr);
    center.reset();
    registry.reset();
    Sandbox::TearDown();
}

// Must follow SetUp, as it uses the registry and its folder. The file has to be in place before
// the center is built over that folder, and the call returns once the center reports that it has
// started.
void NetworkFixture::startCenter(const char *sharingJson, InviteShelf *shelf)
{
    const QString folder = QFileInfo(registryPath()).absolutePath();
    // Null and empty differ: null writes the fixture's own people, while an empty string writes no
    // file at all, for a center that starts without one.
    if (sharingJson == nullptr)
        sharingJson = kNetworkSharingFile;
    if (*sharingJson) {
        // The file object lives only in this block, so its contents are flushed and closed before
        // the center is made.
        QFile file(folder + QStringLiteral("/sharing.json"));
        // A failure here returns at once and leaves `center` null.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(sharingJson);
    }
    // The name is stored before the profile store over the same defaults is made.
    Defaults::shared().setValue(QStringLiteral("profile.name"), QStringLiteral("Me"));
    profile = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Profile")),
                                             std::make_shared<MemoryIdentityKeyStorage>());
    pause = std::make_unique<SharingPause>(Defaults::shared());
    SharingCenter::Setup setup;
    setup.registry = registry.get();
    setup.shelf = shelf;
    setup.port = 0;
    setup.discovery = std::make_unique<FakeServiceDiscovery>();
    setup.pause = pause.get();
    // The setup is moved because it owns the discovery object; the registry, shelf and pause in it
    // remain owned elsewhere and must outlive the center.
    center = std::make_unique<SharingCenter>(*profile, folder, std::move(setup));
    registry->setSharing(center.get());
    bool started = false;
    // The start reports through a callback, so the wait below is needed before a test can rely on
    // a started center.
    center->start([&] { started = true; });
    ASSERT_TRUE(waitUntil([&] { return started; }));
}

// Each invite made here carries the same key text, so two of them differ only in name, mac, ticket
// and imlet. Without an imlet the offer stays empty and the invite only connects.
ProfileInvite NetworkFixture::offer(const QString &name, const QString &mac, const QString &ticket,
                                    const std::optional<SharedImletInfo> &imlet)
{
    ProfileInvite invite(name, mac, std::nullopt, std::nullopt,
                         QStringLiteral("BwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwc="), std::nullopt);
    invite.ticketID = ticket;
    invite.offer = imlet;
    return invite;
}

// Needs a started center. Fay's invite has no imlet and Gus's offers Board; their tickets differ,
// so the two can be told apart.
void NetworkFixture::addOffers()
{
    center->postpone(offer(QStringLiteral("Fay"), QStringLiteral("Fay's Box"), QStringLiteral("t-fay"), std::nullopt));
    // Only the descriptive fields are filled in; the others keep the defaults of SharedImletInfo.
    SharedImletInfo board;
    board.id = QUuid(QStringLiteral("B0A4D000-0000-4000-8000-000000000001"));
    board.name = QStringLiteral("Board");
    board.summary = QStringLiteral("The team's board");
    board.kind = QStringLiteral("App");
    center->postpone(offer(QStringLiteral("Gus"), QStringLiteral("Tower"), QStringLiteral("t-gus"), board));
}
