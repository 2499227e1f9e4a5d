#pragma once

#include "ProfileInvite.h"
#include "ProfileStore.h"
#include "ProjectRecord.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingPause.h"

#include "support/Sandbox.h"

#include <QByteArray>
#include <QString>

#include <memory>

class InviteShelf;

// A registry with two imlets, and a started sharing center over a
// sharing.json of people in every state: connected and reached, connected
// and seen, never seen, new, waiting, waiting for my approval and one who
// removed me; what each side shares, and share requests, one of them for
// an imlet no longer in the registry. Nobody answers at any address, so
// checks end at once.
class NetworkFixture : public Sandbox
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the center over `sharingJson` (the fixture's own when null),
    // with `shelf` standing in for the invite service when given.
    void startCenter(const char *sharingJson = nullptr, InviteShelf *shelf = nullptr);
    // Two invites put aside for later: one that only connects, one that
    // offers an imlet.
    void addOffers();
    static ProfileInvite offer(const QString &name, const QString &mac, const QString &ticket,
                               const std::optional<SharedImletInfo> &imlet);

    static inline const QString ann10 = QStringLiteral("a0000000000000000000000000000010");
    static inline const QString ann2 = QStringLiteral("a0000000000000000000000000000002");
    static inline const QString bo = QStringLiteral("b0000000000000000000000000000000");
    static inline const QString cy = QStringLiteral("c0000000000000000000000000000000");
    static inline const QString dee = QStringLiteral("d0000000000000000000000000000000");
    static inline const QString eve = QStringLiteral("e0000000000000000000000000000000");
    static inline const QString notesID = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    static inline const QString siteID = QStringLiteral("7A000000-0000-4000-8000-000000000001");
    static inline const QString goneID = QStringLiteral("00000000-0000-4000-8000-0000000000AA");

    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<SharingPause> pause;
    std::unique_ptr<RegistryStore> registry;
    std::unique_ptr<SharingCenter> center;
};

extern const char *const kNetworkSharingFile;
