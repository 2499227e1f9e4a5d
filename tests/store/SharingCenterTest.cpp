/*
 * Checks what a sharing center does with its identity keys and its saved file when it starts, with
 * both kept as real files in the sandbox. A profile is built over a file-based key storage, a
 * center is built over the profile, and start reports back through a callback that the tests wait
 * for before they look at anything. Some tests make the identity or sharing.json unreadable first,
 * then expect a notice, on the profile or on the registry beside the center, and the old data
 * still on disk.
 */
#include "SharingCenter.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingServer.h"

#include "support/FakeServiceDiscovery.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>

class SharingCenterTest : public Sandbox
{
protected:
    // The identity kept in a file, as it is on a computer without a keyring.
    std::unique_ptr<ProfileStore> profileWithKeysAt(const QString &identityPath)
    {
        // The identity path is the caller's choice, so a test can put something unreadable there
        // before the profile loads its keys.
        return std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Imlet/Profile")),
                                              std::make_shared<FileIdentityKeyStorage>(identityPath));
    }

    // The center as the application makes it: beside the registry, whose
    // notice shows what the center has to say.
    std::unique_ptr<SharingCenter> centerBeside(RegistryStore &registry, ProfileStore &profile)
    {
        SharingCenter::Setup setup;
        setup.registry = &registry;
        setup.port = 0;
        setup.discovery = std::make_unique<FakeServiceDiscovery>();
        // The center works in the registry's folder, which is why a test can plant sharing.json
        // there. Setup holds a unique_ptr and has to be moved. It also carries a plain pointer to
        // the registry, so callers declare the registry before the center and the center is
        // destroyed first.
        return std::make_unique<SharingCenter>(profile, registry.registryFolder(), std::move(setup));
    }

    static void startAndWait(SharingCenter &center)
    {
        bool started = false;
        center.start([&] { started = true; });
        EXPECT_TRUE(waitUntil([&] { return started; }));
    }
};

TEST_F(SharingCenterTest, InvitesCarryTheUsersOwnIdentityOnceStarted)
{
    const QString identity = path(QStringLiteral(".local/share/Imlet/identity"));
    QDir().mkpath(path(QStringLiteral(".local/share/Imlet")));
    const auto profile = profileWithKeysAt(identity);
    SharingCenter center(*profile, path(QStringLiteral("Imlet")));
    bool started = false;
    center.start([&] { started = true; });
    EXPECT_TRUE(waitUntil([&] { return started; }));
    ASSERT_TRUE(profile->hasKeys());
    EXPECT_TRUE(profile->keysNotice().isEmpty());
    EXPECT_EQ(QFileInfo(identity).size(), 64) << "a first start makes and keeps the identity";

    const ProfileInvite invite = center.connections()->makeInvite(std::nullopt, {});
    EXPECT_EQ(invite.peerID(), profile->id());
    EXPECT_TRUE(invite.hasValidKeyProof());
    // This needs the private half to be loaded: the next test makes the same kind of call without
    // keys and gets nothing.
    EXPECT_TRUE(center.connections()->pairingKey(*invite.agreementKey)) << "the profile's own keys pair";

    // The user's own invite pasted back is recognised as theirs.
    EXPECT_EQ(std::get<InviteProblem>(center.connections()->parseInvite(invite.link())), InviteProblem::isMine);
}

TEST_F(SharingCenterTest, AnIdentityThatCannotBeReadLeavesANoticeAndMakesNoNewOne)
{
    // Something that is not a file where the identity should be: reading it
    // fails, which must not be taken for "no identity yet".
    const QString identity = path(QStringLiteral(".local/share/Imlet/identity"));
    // The path of the identity itself is made as a folder, so it exists but cannot be read as a
    // file.
    QDir().mkpath(identity);
    const auto profile = profileWithKeysAt(identity);
    SharingCenter center(*profile, path(QStringLiteral("Imlet")));
    // The spy is attached before start, because it counts only what is emitted after its creation.
    // Exactly one signal is expected for the one failed load.
    QSignalSpy notice(profile.get(), &ProfileStore::keysNoticeChanged);
    bool started = false;
    center.start([&] { started = true; });
    EXPECT_TRUE(waitUntil([&] { return started; }));
    EXPECT_EQ(notice.size(), 1);
    EXPECT_FALSE(profile->keysNotice().isEmpty());
    EXPECT_TRUE(QFileInfo(identity).isDir()) << "the unreadable identity is left as it was";
    EXPECT_FALSE(center.connections()->pairingKey(QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=")));
}

// The two rows differ in when the notice arises. Loaded first, its signal has gone by before the
// center exists, so listening for changes alone would miss it and the registry would show nothing.
TEST_F(SharingCenterTest, KeysThatCannotBeReadAreNoticedWhenEverTheyWereLoaded)
{
    const QString identity = path(QStringLiteral(".local/share/Imlet/identity"));
    QDir().mkpath(identity);
    const struct {
        const char *what;
        bool loadedFirst;
    } rows[] = {
        {"loaded as sharing starts", false},
        {"loaded before the center was made", true},
    };
    for (const auto &row : rows) {
        // Made anew for each row, so a notice left by the first row cannot satisfy the second.
        const auto registry = startedStore(registryPath());
        const auto profile = profileWithKeysAt(identity);
        if (row.loadedFirst)
            profile->loadKeys();
        const auto center = centerBeside(*registry, *profile);
        startAndWait(*center);
        ASSERT_FALSE(profile->keysNotice().isEmpty()) << row.what;
        EXPECT_EQ(registry->notice(), profile->keysNotice()) << row.what;
        EXPECT_FALSE(center->server().port()) << row.what << ": nothing listens without keys";
    }
}

TEST_F(SharingCenterTest, AnUnreadableSharingFileIsKeptAndTheNoticeNamesWhere)
{
    const struct {
        const char *what;
        // Returns void because gtest's ASSERT macros work only in such functions. A failed one
        // leaves the lambda and not the test.
        std::function<void(const QString &)> make;
    } rows[] = {
        {"a file cut short", [](const QString &file) {
             QFile out(file);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write("{\"connections\": [");
         }},
        {"a FIFO", [](const QString &file) { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0); }},
    };
    QDir().mkpath(path(QStringLiteral(".local/share/Imlet")));
    // One profile serves both rows: the identity is readable here, so the only trouble to report
    // is the sharing file.
    const auto profile = profileWithKeysAt(path(QStringLiteral(".local/share/Imlet/identity")));
    for (const auto &row : rows) {
        const auto registry = startedStore(registryPath());
        const QString file = registry->registryFolder() + QStringLiteral("/sharing.json");
        // The first row ends with a fresh sharing.json in place, and mkfifo fails on a name that
        // exists. The FIFO matters because opening one to read can block for as long as nobody
        // writes, so a hang would show up here as a start that does not finish.
        QFile::remove(file);
        row.make(file);
        const auto center = centerBeside(*registry, *profile);
        startAndWait(*center);
        // The first write keeps the old file aside before it writes the new one.
        center->setAcceptsFeedback(true, QUuid::createUuid());
        // An empty path means that nothing was set aside, and the existence check after it would
        // say little, hence the ASSERT.
        const QString kept = center->connections()->keptUnreadableFile();
        ASSERT_FALSE(kept.isEmpty()) << row.what;
        EXPECT_TRUE(QFileInfo::exists(kept)) << row.what;
        EXPECT_TRUE(registry->notice().contains(kept)) << row.what << ": " << registry->notice().toStdString();
        EXPECT_TRUE(QFileInfo(file).isFile()) << row.what << ": a fresh file took its place";
        QFile::remove(kept);
    }
}
