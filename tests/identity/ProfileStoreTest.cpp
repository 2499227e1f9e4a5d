/*
 * Checks a profile store, which keeps its settings in the shared Defaults, its keys in a storage
 * handed to it and its photo in a file. Tests write settings either directly or through the
 * setters, then look at them through a store or in the Defaults themselves. Since the settings
 * live outside the store, a second store built over them shows what would survive a restart. The
 * remaining tests cover what is derived from a profile: initials, id, fingerprint, invite card,
 * photo and QR code.
 */
#include "Crypto.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"

#include "support/Sandbox.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

class ProfileStoreTest : public Sandbox
{
protected:
    // Replaces the key storage on every call, so a second profile in the same test has new keys,
    // and with them a new id, but still sees the settings and the folder of the first.
    std::unique_ptr<ProfileStore> newProfile()
    {
        m_keys = std::make_shared<MemoryIdentityKeyStorage>();
        return std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Profile")), m_keys);
    }
    std::shared_ptr<MemoryIdentityKeyStorage> m_keys;
};

// Settings are plain text that may be missing or hold anything, so each has a fallback: "maybe"
// for ask first reads as on, and the permission is matched by exact letter case, with other text
// giving the more limited "open". A null pointer removes the key, whereas "" stores an empty text;
// the profile name keeps the two apart and stays empty.
TEST_F(ProfileStoreTest, StoredSettingsReadWithTheirFallbacks)
{
    struct Row {
        const char *name;
        const char *key;
        const char *stored; // nullptr: absent
        std::function<bool(ProfileStore &)> holds;
    } rows[] = {
        {"permission absent reads open", "sharing.permission", nullptr,
         [](ProfileStore &p) { return p.defaultPermission() == SharePermission::open; }},
        {"permission in other letter case reads open", "sharing.permission", "OpenAndStart",
         [](ProfileStore &p) { return p.defaultPermission() == SharePermission::open; }},
        {"permission of any other text reads open", "sharing.permission", "start",
         [](ProfileStore &p) { return p.defaultPermission() == SharePermission::open; }},
        {"permission to start reads", "sharing.permission", "openAndStart",
         [](ProfileStore &p) { return p.defaultPermission() == SharePermission::openAndStart; }},
        {"ask first absent reads on", "sharing.askFirst", nullptr,
         [](ProfileStore &p) { return p.asksOnFirstConnection(); }},
        {"ask first that is no flag reads on", "sharing.askFirst", "maybe",
         [](ProfileStore &p) { return p.asksOnFirstConnection(); }},
        {"ask first off reads off", "sharing.askFirst", "false",
         [](ProfileStore &p) { return !p.asksOnFirstConnection(); }},
        {"discoverable absent reads off", "sharing.discoverable", nullptr,
         [](ProfileStore &p) { return !p.isDiscoverable(); }},
        {"discoverable on reads on", "sharing.discoverable", "true",
         [](ProfileStore &p) { return p.isDiscoverable(); }},
        {"computer name absent falls back to a name", "profile.mac", nullptr,
         [](ProfileStore &p) { return !p.macName().isEmpty(); }},
        {"an empty stored name stays empty", "profile.name", "", [](ProfileStore &p) { return p.name().isEmpty(); }},
        {"e-mail absent reads empty", "profile.email", nullptr, [](ProfileStore &p) { return p.email().isEmpty(); }},
    };
    for (const Row &row : rows) {
        // The setting is put in place before the store is built, so the check also holds for a
        // store that reads its settings only once. Earlier rows leave their values behind, which
        // is why an absent value has to be removed explicitly.
        if (row.stored)
            Defaults::shared().setValue(QString::fromLatin1(row.key), QString::fromLatin1(row.stored));
        else
            Defaults::shared().remove(QString::fromLatin1(row.key));
        const auto profile = newProfile();
        EXPECT_TRUE(row.holds(*profile)) << row.name;
    }
}

TEST_F(ProfileStoreTest, ChangesAreStoredAtOnceAndPublished)
{
    const auto profile = newProfile();
    // The spy has to be connected before the first setter, as it records only later signals. The
    // count of one also shows that the other setters don't announce a name change.
    QSignalSpy named(profile.get(), &ProfileStore::nameChanged);
    profile->setName(QStringLiteral("Ann Lee"));
    profile->setEmail(QString());
    profile->setDefaultPermission(SharePermission::openAndStart);
    profile->setAsksOnFirstConnection(false);
    profile->setDiscoverable(true);
    EXPECT_EQ(named.count(), 1);

    // The new store shares no members with the first, so matching values can only have come
    // through the settings.
    Defaults::shared().sync();
    Defaults::reload();
    const auto again = newProfile();
    EXPECT_EQ(again->name(), QStringLiteral("Ann Lee"));
    // Looks at the raw text because reading is strict about letter case: any other spelling would
    // be read back as "open".
    EXPECT_EQ(Defaults::shared().stringValue(QStringLiteral("sharing.permission")), QStringLiteral("openAndStart"));
    EXPECT_EQ(again->defaultPermission(), SharePermission::openAndStart);
    EXPECT_FALSE(again->asksOnFirstConnection());
    EXPECT_TRUE(again->isDiscoverable());
}

// Initials are whole visible letters, not QChar units. U+1D400 takes two UTF-16 units, and "e"
// with U+0301 is two code points; cutting after the first unit would leave half a character or
// lose the accent. A name without words gives "?". When adding rows, note that a C++ hex escape
// swallows following hex digits, so the letter after one must not be a to f.
TEST_F(ProfileStoreTest, InitialsComeFromTheFirstTwoWords)
{
    struct Row {
        const char *name;
        const char *input;
        const char *initials;
    } rows[] = {
        {"three words with stray spaces", "  ann  lee   ode ", "AL"},
        {"one word", "ann", "A"},
        {"empty", "", "?"},
        {"only spaces", "   ", "?"},
        {"a letter outside the basic plane", "\xF0\x9D\x90\x80x y", "\xF0\x9D\x90\x80Y"},
        {"a letter with a combining accent", "e\xCC\x81mile zola", "E\xCC\x81Z"},
    };
    const auto profile = newProfile();
    for (const Row &row : rows) {
        profile->setName(QString::fromUtf8(row.input));
        EXPECT_EQ(profile->initials(), QString::fromUtf8(row.initials)) << row.name;
    }
}

TEST_F(ProfileStoreTest, IdAndFingerprintShareTheirDigits)
{
    const QRegularExpression fingerprint(QStringLiteral("^[0-9A-F]{4}( \u00B7 [0-9A-F]{4}){3}$"));
    const QRegularExpression id(QStringLiteral("^[0-9a-f]{32}$"));
    // Each round has new keys, so the format is tried on twenty different hashes, including digits
    // that need a leading zero.
    for (int i = 0; i < 20; ++i) {
        const auto profile = newProfile();
        const QString f = profile->fingerprint();
        EXPECT_TRUE(fingerprint.match(f).hasMatch()) << f.toStdString();
        // Four groups of four digits and three separators of three characters: 16 + 9 = 25.
        EXPECT_EQ(f.size(), 25);
        EXPECT_TRUE(id.match(profile->id()).hasMatch()) << profile->id().toStdString();
        EXPECT_EQ(profile->id().left(16), QString(f).remove(QStringLiteral(" \u00B7 ")).toLower());
    }
    EXPECT_EQ(ProfileStore::peerID(QByteArray()).size(), 32) << "any bytes hash, none included";
}

TEST_F(ProfileStoreTest, TheCardIsTrimmedOfBlanksOnly)
{
    const auto profile = newProfile();
    // Blanks here are spaces and tabs. The leading tab goes but the line break stays, so
    // QString::trimmed would not do, as it strips line breaks too.
    profile->setName(QStringLiteral("\tAnn Lee\n"));
    profile->setMacName(QStringLiteral(" Studio "));
    profile->setEmail(QStringLiteral("   "));
    profile->setOrganization(QStringLiteral(" North "));
    const ProfileInvite card = profile->makeInvite();
    EXPECT_EQ(card.name, QStringLiteral("Ann Lee\n")) << "a line break stays";
    EXPECT_EQ(card.mac, QStringLiteral("Studio"));
    EXPECT_FALSE(card.email);
    EXPECT_EQ(card.organization, QStringLiteral("North"));
    // A plain card describes the person and the computer only; addresses, ticket and offer are
    // absent from what makeInvite returns.
    EXPECT_FALSE(card.addresses || card.ticketID || card.ticketSecret || card.offer);
    EXPECT_EQ(Crypto::fromBase64(card.publicKey), profile->publicKey());
    EXPECT_TRUE(card.hasValidKeyProof());
    EXPECT_EQ(profile->sign("text").size(), 64);
    EXPECT_TRUE(Crypto::verify(profile->publicKey(), "text", profile->sign("text")));
}

// The picture is scaled until its shorter side fills 256 and is then centred, so the longer side
// overflows evenly. For 1000 x 500 the factor is 256 / 500 = 0.512, giving 512 x 256 at x = (256 -
// 512) / 2 = -128. For 0.5 x 0.5 the factor is 256, as if the side were 1, giving 128 x 128 placed
// at 64, 64.
TEST_F(ProfileStoreTest, APictureFillsTheSquareCentred)
{
    struct Row {
        const char *name;
        QSizeF size;
        QRectF placed;
    } rows[] = {
        {"wide picture overflows left and right", {1000, 500}, {-128, 0, 512, 256}},
        {"tiny picture grows to fill", {0.5, 0.5}, {64, 64, 128, 128}},
        {"tall picture overflows top and bottom", {100, 400}, {0, -384, 256, 1024}},
        {"square of the photo's size stays", {256, 256}, {0, 0, 256, 256}},
    };
    for (const Row &row : rows) {
        const QRectF placed = ProfileStore::photoPlacement(row.size);
        EXPECT_EQ(placed, row.placed) << row.name << ": " << placed.x() << "," << placed.y() << " " << placed.width()
                                      << "x" << placed.height();
    }
}

TEST_F(ProfileStoreTest, ThePhotoIsReplacedOnlyByAReadablePicture)
{
    const auto profile = newProfile();
    // Left half red, right half blue. Scaled by 2.56 and centred, the colours meet at x = 100 *
    // 2.56 - 128 = 128, the middle of the photo, so both must be visible; a crop from the left
    // edge would be red throughout.
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x)
            wide.setPixel(x, y, qRgb(0, 0, 255));
    const QString source = path(QStringLiteral("wide.png"));
    ASSERT_TRUE(wide.save(source));

    QString error;
    ASSERT_TRUE(profile->setPhoto(source, &error)) << error.toStdString();
    EXPECT_EQ(profile->photoVersion(), 1);
    const QImage photo = profile->photo();
    ASSERT_EQ(photo.size(), QSize(256, 256));
    EXPECT_EQ(QColor(photo.pixel(10, 128)), QColor(Qt::red));
    EXPECT_EQ(QColor(photo.pixel(245, 128)), QColor(Qt::blue));
    // The mask drops the file type bits and keeps the permissions: the owner alone may read and
    // write the photo.
    EXPECT_EQ(modeOf(profile->photoPath()) & 07777, 0600u);
    const QByteArray stored = readFile(profile->photoPath());

    // The name ends in .png but the content is text, so the name alone must not be enough.
    const QString notAPicture = writeFile(QStringLiteral("notes.png"), "plain text");
    const QString fifo = path(QStringLiteral("pipe.png"));
    // Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody does
    // here, so a setPhoto that simply opened the file would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &bad : {notAPicture, fifo, path(QStringLiteral("missing.png"))}) {
        EXPECT_FALSE(profile->setPhoto(bad, &error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(readFile(profile->photoPath()), stored) << "the old photo stays";
    // The version counts changes: one for the photo set above, none for the three refusals, and
    // one for each of the two removals below, which makes three.
    EXPECT_EQ(profile->photoVersion(), 1);

    profile->removePhoto();
    EXPECT_TRUE(profile->photo().isNull());
    profile->removePhoto();
    EXPECT_EQ(profile->photoVersion(), 3) << "removing without a photo still counts";

    // This needs the photo removed first, because mkfifo fails if the path already exists.
    ASSERT_EQ(::mkfifo(QFile::encodeName(profile->photoPath()).constData(), 0600), 0);
    EXPECT_TRUE(profile->photo().isNull()) << "a FIFO in the photo's place is no photo, and no wait";
}

TEST_F(ProfileStoreTest, TheQrCodeReadsAsTheCardsInviteText)
{
    const auto profile = newProfile();
    profile->setName(QStringLiteral("Ann Lee"));
    profile->setMacName(QStringLiteral("Studio"));
    const QImage code = profile->inviteQRCode(300);
    ASSERT_EQ(code.size(), QSize(300, 300));
    const QString file = path(QStringLiteral("code.png"));
    ASSERT_TRUE(code.save(file));

    // An independent reader decodes the picture, so the test needs zbarimg on the PATH. With --raw
    // it prints the content without the name of the code type.
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    // Also false if the program could not be started, so a missing zbarimg fails here.
    ASSERT_TRUE(zbar.waitForFinished(60000));
    ASSERT_EQ(zbar.exitCode(), 0) << zbar.readAllStandardError().toStdString();
    QByteArray read = zbar.readAllStandardOutput();
    // The reader ends its output with a line break of its own. Just one is cut, so any further one
    // would show up as a difference.
    if (read.endsWith('\n'))
        read.chop(1);
    // The card is made a second time here, so makeInvite must give the same text, key proof
    // included, as long as the profile hasn't changed.
    EXPECT_EQ(QString::fromUtf8(read), profile->makeInvite().link());
}
