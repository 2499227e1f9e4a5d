/*
 * Checks how a person's identity is found, created, completed or left alone from one launch to the
 * next. Most tests prepare a starting state in the identity file, the settings record or a fake
 * keyring, call launch(), and compare the person id and stored bytes with what was there before.
 * The settings record lives in the process-wide Defaults, so it carries over between launches in a
 * test and between rows of a table, and loops have to reset it. A fake keyring must be running
 * before the launch that is to reach it.
 */
#include "Crypto.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "SecretService.h"

#include "support/FakeSecretService.h"
#include "support/Sandbox.h"
#include "support/WithoutPermissionOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Works out the expected id from raw key bytes, independently of any storage. The public key is
// dereferenced unchecked, so callers pass just the 32 byte signing part, cutting longer items with
// left(32).
QString idOfSeed(const QByteArray &seed)
{
    return ProfileStore::peerID(*Crypto::signingPublicKey(Crypto::SecretBytes(seed)));
}

// Hidden and System entries are included so that dot files and FIFOs show up too, and sorting by
// name lets two listings be compared directly.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}

class IdentityKeyStorageTest : public Sandbox
{
protected:
    QString identityPath() const { return FileIdentityKeyStorage::defaultPath(); }
    QString dataFolder() const { return QFileInfo(identityPath()).absolutePath(); }

    // One launch of the application: a new profile over the stored identity,
    // as the process-wide one is made, asked for its person id.
    struct Launch {
        QString id;
        bool hasKeys = false;
        QString notice;
    };
    // The flag is handed on as given, not detected, so a test can claim a keyring that does not
    // answer. Settings and files outlive the call, while the storages and the profile are built
    // anew each time; that is what makes two calls count as two launches.
    Launch launch(bool sessionHasSecretService = false)
    {
        SecretServiceIdentityKeyStorage secretService;
        FileIdentityKeyStorage file(identityPath());
        auto keys = std::make_shared<RecordedIdentityKeyStorage>(Defaults::shared(), secretService, file,
                                                                 sessionHasSecretService);
        ProfileStore profile(Defaults::shared(), path(QStringLiteral("Profile")), keys);
        Launch result;
        // Loading comes first so that the id and notice read below reflect its outcome.
        result.hasKeys = profile.loadKeys();
        result.id = profile.id();
        result.notice = profile.keysNotice();
        return result;
    }
    // The assertion in here returns only from this helper, not from the calling test.
    void writeIdentity(const QByteArray &item)
    {
        QDir().mkpath(dataFolder());
        // Opening an existing path for writing would follow a link and keep the old mode, so
        // whatever is there is removed first.
        QFile::remove(identityPath());
        QFile file(identityPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(item);
        // The mode is then set explicitly, because the umask decides what a new file gets. Tests
        // that expect 0600 on an item that is not rewritten depend on this.
        file.close();
        ::chmod(QFile::encodeName(identityPath()).constData(), 0600);
    }
    // A dash stands for no record, so absence can be compared like any other value.
    QString recorded() const
    {
        return Defaults::shared().stringValue(RecordedIdentityKeyStorage::settingKey()).value_or(QStringLiteral("-"));
    }
};

TEST_F(IdentityKeyStorageTest, TheFirstLaunchMakesAPrivateIdentityThatLaterLaunchesKeep)
{
    const Launch first = launch();
    ASSERT_TRUE(first.hasKeys);
    EXPECT_EQ(first.id.size(), 32);
    const QByteArray stored = readFile(identityPath());
    // The signing key takes the first 32 bytes and the agreement key the other 32.
    EXPECT_EQ(stored.size(), 64);
    // The mask drops the file type bits and leaves the permission and special bits.
    EXPECT_EQ(modeOf(identityPath()) & 07777, 0600u);
    EXPECT_EQ(modeOf(dataFolder()) & 07777, 0700u);
    EXPECT_EQ(recorded(), QStringLiteral("file"));
    EXPECT_EQ(first.id, idOfSeed(stored.left(32)));

    const Launch second = launch();
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(readFile(identityPath()), stored) << "a whole identity is not written again";
}

// An item is completed only when it is too short for both keys. With 63 bytes, the first 32 stay
// as the signing key and the 31 left over are too few for an agreement key, so 64 bytes are
// stored. With 70 bytes nothing is cut off.
TEST_F(IdentityKeyStorageTest, ShortAndLongItemsKeepTheirSigningKey)
{
    struct Row {
        const char *name;
        int size;
        int sizeAfter;
        bool rewritten;
    } rows[] = {
        {"exactly a signing key gains an agreement key", 32, 64, true},
        {"one byte short of both keys", 63, 64, true},
        {"more than both keys is used as it is", 70, 70, false},
        {"both keys exactly", 64, 64, false},
    };
    for (const Row &row : rows) {
        // With the place recorded, each row takes the recorded route and not the adoption of a
        // file found without a record.
        Defaults::shared().setValue(RecordedIdentityKeyStorage::settingKey(), QStringLiteral("file"));
        const QByteArray item = Crypto::randomBytes(row.size);
        writeIdentity(item);
        const Launch launched = launch();
        EXPECT_EQ(launched.id, idOfSeed(item.left(32))) << row.name;
        const QByteArray after = readFile(identityPath());
        EXPECT_EQ(after.size(), row.sizeAfter) << row.name;
        EXPECT_EQ(after.left(32), item.left(32)) << row.name;
        EXPECT_EQ(after != item, row.rewritten) << row.name;
        EXPECT_EQ(modeOf(identityPath()) & 07777, 0600u) << row.name;
    }
}

TEST_F(IdentityKeyStorageTest, AnUnreadableIdentityIsNeverReplaced)
{
    struct Row {
        const char *name;
        // Opening a FIFO for reading can block while nobody writes to it, so that row also shows
        // that a launch does not hang.
        std::function<void(const QString &)> make;
        // Mode 0000 does not stop root, so this row's launch must run without the permission
        // override to fail as it would for a user.
        bool withoutRootPowers;
    } rows[] = {
        {"a FIFO in its place", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         false},
        {"a folder in its place", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }, false},
        {"a file the user may not read",
         [](const QString &p) {
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(Crypto::randomBytes(64));
             file.close();
             ::chmod(QFile::encodeName(p).constData(), 0000);
         },
         true},
    };
    for (const Row &row : rows) {
        // Clears the previous row's obstacle, which may be a folder or a FIFO and not a plain
        // file.
        QDir(dataFolder()).removeRecursively();
        QDir().mkpath(dataFolder());
        row.make(identityPath());
        // Taken after the obstacle is in place, so a replacement or a leftover temporary file
        // would show as a difference.
        const QStringList before = entriesOf(dataFolder());
        Launch launched;
        if (row.withoutRootPowers)
            withoutPermissionOverride([&] { launched = launch(); });
        else
            launched = launch();
        EXPECT_FALSE(launched.hasKeys) << row.name;
        EXPECT_TRUE(launched.id.isEmpty()) << row.name;
        EXPECT_FALSE(launched.notice.isEmpty()) << row.name;
        EXPECT_EQ(entriesOf(dataFolder()), before) << row.name;
        EXPECT_EQ(recorded(), QStringLiteral("-")) << row.name << ": nothing is recorded for an identity not read";
    }
    ::chmod(QFile::encodeName(identityPath()).constData(), 0600);
}

TEST_F(IdentityKeyStorageTest, AFailedRewriteKeepsTheOldItem)
{
    Defaults::shared().setValue(RecordedIdentityKeyStorage::settingKey(), QStringLiteral("file"));
    // A lone signing key makes the launch try to save a completed item, which is the write that
    // has to fail.
    const QByteArray item = Crypto::randomBytes(32);
    writeIdentity(item);
    // A folder the user may not write: the new item cannot be made beside
    // the old one, so the old one must stay as it is.
    ::chmod(QFile::encodeName(dataFolder()).constData(), 0500);
    Launch launched;
    withoutPermissionOverride([&] { launched = launch(); });
    ::chmod(QFile::encodeName(dataFolder()).constData(), 0700);

    EXPECT_TRUE(launched.hasKeys) << "the keys serve this launch from memory";
    EXPECT_EQ(launched.id, idOfSeed(item));
    EXPECT_EQ(readFile(identityPath()), item);
    EXPECT_EQ(entriesOf(dataFolder()), QStringList {QStringLiteral("identity")}) << "no temporary file is left";
    // This launch comes after the byte comparison because the folder is writable again and the
    // item may now be completed. Only the id must stay the same.
    EXPECT_EQ(launch().id, idOfSeed(item)) << "the next launch still has the same person";
}

// No fake keyring is started here, so a session said to have one gets no answer. Creating a fresh
// identity in the file would turn the user into a different person, so a launch must end without
// keys instead.
TEST_F(IdentityKeyStorageTest, AMissingKeyringNeverMintsANewIdentity)
{
    struct Row {
        const char *name;
        const char *recorded; // nullptr: nothing recorded yet
        bool sessionHasSecretService;
    } rows[] = {
        {"the keyring holds the identity and is gone", "secretService", false},
        {"the keyring holds it, and the bus names one that does not answer", "secretService", true},
        {"nothing recorded, a keyring named that does not answer", nullptr, true},
        {"a place this version does not know", "tpm", false},
    };
    // The file and the record are both reset for each row, as either would change which storage
    // the launch picks.
    for (const Row &row : rows) {
        QFile::remove(identityPath());
        if (row.recorded)
            Defaults::shared().setValue(RecordedIdentityKeyStorage::settingKey(), QString::fromLatin1(row.recorded));
        else
            Defaults::shared().remove(RecordedIdentityKeyStorage::settingKey());
        const Launch launched = launch(row.sessionHasSecretService);
        EXPECT_FALSE(launched.hasKeys) << row.name;
        EXPECT_FALSE(launched.notice.isEmpty()) << row.name;
        EXPECT_FALSE(QFileInfo::exists(identityPath())) << row.name << ": the file does not stand in";
        // The record stays as it was, even a value that is not recognised.
        EXPECT_EQ(recorded(), row.recorded ? QString::fromLatin1(row.recorded) : QStringLiteral("-")) << row.name;
    }
}

// The launch is told that a keyring exists, yet the file already present wins. The item is whole,
// so its bytes must not change.
TEST_F(IdentityKeyStorageTest, AnIdentityFileFoundBeforeAnythingIsRecordedIsAdopted)
{
    const QByteArray item = Crypto::randomBytes(64);
    writeIdentity(item);
    EXPECT_EQ(launch(true).id, idOfSeed(item.left(32)));
    EXPECT_EQ(recorded(), QStringLiteral("file"));
    EXPECT_EQ(readFile(identityPath()), item);
}

TEST(MemoryIdentityKeyStorageTest, HoldsWhatWasSavedAndStartsEmpty)
{
    MemoryIdentityKeyStorage storage;
    EXPECT_EQ(storage.load().outcome, IdentityLoad::Outcome::absent);
    // Four bytes are accepted, so this storage does not check key sizes.
    EXPECT_TRUE(storage.save("0123"));
    const IdentityLoad load = storage.load();
    EXPECT_EQ(load.outcome, IdentityLoad::Outcome::bytes);
    EXPECT_EQ(load.bytes.bytes(), QByteArray("0123"));
}

TEST_F(IdentityKeyStorageTest, TheKeyringTakesTheFirstIdentityWhenTheSessionHasOne)
{
    FakeSecretService keyring;
    ASSERT_TRUE(keyring.isRunning());
    // The session is asked only now, with the fake keyring already running.
    const Launch first = launch(SecretServiceClient::sessionHasOne());
    ASSERT_TRUE(first.hasKeys) << first.notice.toStdString();
    ASSERT_EQ(keyring.items().size(), 1);
    const FakeSecretService::Item item = keyring.items().first();
    EXPECT_EQ(item.secret.size(), 64);
    EXPECT_EQ(item.label, QStringLiteral("Imlet ID"));
    EXPECT_EQ(item.attributes.value(QStringLiteral("service")), QStringLiteral("app.imlet.identity"));
    EXPECT_EQ(item.attributes.value(QStringLiteral("account")), QStringLiteral("imlet-id"));
    EXPECT_EQ(first.id, idOfSeed(item.secret.left(32)));
    EXPECT_EQ(recorded(), QStringLiteral("secretService"));
    EXPECT_FALSE(QFileInfo::exists(identityPath())) << "the file is not written as well";

    // The record outranks the flag: false is passed, yet the keyring is used and no second item
    // appears.
    EXPECT_EQ(launch(false).id, first.id) << "the recorded keyring is asked even when the bus seemed to lack it";
    EXPECT_EQ(keyring.items().size(), 1);
}

TEST_F(IdentityKeyStorageTest, TheKeyringItemIsReplacedInOneStepAndKeptWhenThatFails)
{
    FakeSecretService keyring;
    ASSERT_TRUE(keyring.isRunning());
    Defaults::shared().setValue(RecordedIdentityKeyStorage::settingKey(), QStringLiteral("secretService"));
    FakeSecretService::Item item;
    // As Imlet stores it: the client adds the name of its schema.
    item.attributes = {{QStringLiteral("service"), QStringLiteral("app.imlet.identity")},
                       {QStringLiteral("account"), QStringLiteral("imlet-id")},
                       {QStringLiteral("xdg:schema"), QStringLiteral("app.imlet.Identity")}};
    item.label = QStringLiteral("Imlet ID");
    // Only the signing key is stored, so each launch tries to complete the item until a write
    // succeeds.
    item.secret = Crypto::randomBytes(32);
    keyring.addItem(item);

    keyring.failCreating(true);
    const Launch failing = launch(true);
    // The id comes from the key that was read, so a failed save does not cost the user this
    // launch.
    EXPECT_EQ(failing.id, idOfSeed(item.secret)) << failing.notice.toStdString();
    ASSERT_EQ(keyring.items().size(), 1);
    EXPECT_EQ(keyring.items().first().secret, item.secret) << "a failed rewrite keeps the old item";

    keyring.failCreating(false);
    EXPECT_EQ(launch(true).id, idOfSeed(item.secret));
    ASSERT_EQ(keyring.items().size(), 1);
    EXPECT_EQ(keyring.items().first().secret.size(), 64);
    EXPECT_EQ(keyring.items().first().secret.left(32), item.secret);
    EXPECT_EQ(keyring.createsWithoutReplace(), 0) << "the item is replaced, never deleted and added";
}

TEST_F(IdentityKeyStorageTest, ALockedKeyringMakesNoNewIdentity)
{
    FakeSecretService keyring;
    ASSERT_TRUE(keyring.isRunning());
    Defaults::shared().setValue(RecordedIdentityKeyStorage::settingKey(), QStringLiteral("secretService"));
    FakeSecretService::Item item;
    item.attributes = {{QStringLiteral("service"), QStringLiteral("app.imlet.identity")},
                       {QStringLiteral("account"), QStringLiteral("imlet-id")}};
    // The item is whole, so being locked is the only thing that keeps the launch from using it.
    item.secret = Crypto::randomBytes(64);
    item.locked = true;
    keyring.addItem(item);

    const Launch launched = launch(true);
    EXPECT_FALSE(launched.hasKeys);
    EXPECT_FALSE(launched.notice.isEmpty());
    ASSERT_EQ(keyring.items().size(), 1);
    EXPECT_EQ(keyring.items().first().secret, item.secret);
}

// The 32 byte item forces a rewrite. Renaming a new file over the identity path would replace the
// link itself, so the write has to land on the file behind it.
TEST_F(IdentityKeyStorageTest, AnIdentityKeptElsewhereThroughALinkStaysThere)
{
    Defaults::shared().setValue(RecordedIdentityKeyStorage::settingKey(), QStringLiteral("file"));
    const QByteArray item = Crypto::randomBytes(32);
    const QString elsewhere = writeFile(QStringLiteral("vault/identity"), item);
    QDir().mkpath(dataFolder());
    ASSERT_TRUE(QFile::link(elsewhere, identityPath()));

    EXPECT_EQ(launch().id, idOfSeed(item));
    EXPECT_TRUE(QFileInfo(identityPath()).isSymLink()) << "the link is kept";
    // Read at the target's own path, to show that the bytes arrived there.
    const QByteArray after = readFile(elsewhere);
    EXPECT_EQ(after.size(), 64) << "the file it leads to gets the whole identity";
    EXPECT_EQ(after.left(32), item);
    EXPECT_EQ(modeOf(elsewhere) & 07777, 0600u);
}

// Uses the process-wide profile in place of launch(), to check that it is wired to the same
// identity file and settings record.
TEST_F(IdentityKeyStorageTest, TheSharedProfileKeepsItsIdentityInTheDataFolder)
{
    ProfileStore &profile = ProfileStore::shared();
    ASSERT_TRUE(profile.loadKeys()) << profile.keysNotice().toStdString();
    EXPECT_EQ(profile.folder(), QFileInfo(registryPath()).absolutePath() + QStringLiteral("/Profile"));
    EXPECT_EQ(recorded(), QStringLiteral("file")) << "the test's bus has no keyring";
    EXPECT_EQ(profile.id(), idOfSeed(readFile(identityPath()).left(32)));
}
