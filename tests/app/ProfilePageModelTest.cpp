/*
 * Exercises the profile page's model over a profile store in the sandbox: name and initials,
 * sharing switches, photo choice, the note on key storage and the invite's QR code. Edits go in
 * through the model and are checked in its own answers or in the shared defaults, where the
 * switches and the name must land at once. Small PNG builders at the top make a file whose header
 * promises far more pixels than it carries. The photo tests lean on one rule: a failed choice
 * leaves the earlier photo alone and sets a message that only a good photo clears.
 */
#include "ProfilePageModel.h"

#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "QrCode.h"

#include "support/Sandbox.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

// The CRC a PNG chunk ends with, over its type and data.
quint32 pngCrc(const QByteArray &bytes)
{
    // The register starts as all ones and is inverted at the end, as the PNG standard requires; a
    // reader would otherwise reject the chunk for its checksum rather than its size.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        // Bits are taken lowest first. When the low bit is 1, 0 - 1 wraps to all ones and the
        // polynomial is mixed in; when it is 0 the mask is 0 and the step is a plain shift.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    // The length is big-endian and counts the data alone, without type or checksum: 13 for the
    // header chunk and 0 for the end chunk.
    qToBigEndian(quint32(data.size()), chunk.data());
    QByteArray crc(4, '\0');
    qToBigEndian(pngCrc(type + data), crc.data());
    return chunk + type + data + crc;
}

// A PNG whose sound header claims a picture far too large to hold, with a
// few bytes of pixels: it must be refused from the header alone.
QByteArray pngClaiming(quint32 side)
{
    // Width and height take four bytes each, so 30000 is written as 00 00 75 30 twice. The last
    // three of the 13 bytes stay zero: standard compression and filtering, no interlacing. At four
    // bytes a pixel such a picture would need 3.6 GB.
    QByteArray header(13, '\0');
    qToBigEndian(side, header.data());
    qToBigEndian(side, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
           + pngChunk("IDAT", QByteArray::fromHex("789c030000000001")) + pngChunk("IEND", {});
}

class ProfilePageModelTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        profile = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Imlet/Profile")),
                                                 std::make_shared<MemoryIdentityKeyStorage>());
        model = std::make_unique<ProfilePageModel>();
        // The model gets a plain pointer while the fixture keeps ownership, which is why TearDown
        // destroys the model before the profile.
        model->setProfile(profile.get());
    }

    void TearDown() override
    {
        model.reset();
        profile.reset();
        Sandbox::TearDown();
    }

    QUrl goodPhoto(const QString &name, const QColor &colour)
    {
        const QString file = path(name);
        // ASSERT_TRUE returns without a value and so can't be used in a function that returns a
        // QUrl.
        EXPECT_TRUE(writePng(file, QSize(300, 200), colour));
        return QUrl::fromLocalFile(file);
    }

    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<ProfilePageModel> model;
};

TEST_F(ProfilePageModelTest, TheNameRowAndCircleFollowTheName)
{
    struct Row {
        const char *what;
        QString name;
        QString title;
        QString initials;
    };
    const Row rows[] = {
        {"an empty name", QString(), QStringLiteral("Your name"), QStringLiteral("?")},
        {"only spaces", QStringLiteral("   "), QStringLiteral("   "), QStringLiteral("?")},
        {"three words", QStringLiteral("ann lee marsh"), QStringLiteral("ann lee marsh"), QStringLiteral("AL")},
    };
    // Initials come from the first two words, in capitals, so "ann lee marsh" gives AL. A name of
    // spaces has no words and gives "?", but its title and stored value keep the spaces; only a
    // truly empty name gets the placeholder title.
    for (const Row &row : rows) {
        model->setName(row.name);
        EXPECT_EQ(model->nameTitle(), row.title) << row.what;
        EXPECT_EQ(model->initials(), row.initials) << row.what;
        EXPECT_EQ(Defaults::shared().value(QStringLiteral("profile.name")).toString(), row.name) << row.what;
    }
}

TEST_F(ProfilePageModelTest, EverySwitchChangeIsWrittenAndTheLesserLevelComesFirst)
{
    for (const bool on : {true, false, true}) {
        model->setDiscoverable(on);
        EXPECT_EQ(Defaults::shared().value(QStringLiteral("sharing.discoverable")).toString(),
                  on ? QStringLiteral("true") : QStringLiteral("false"));
        EXPECT_EQ(model->isDiscoverable(), on);
    }

    EXPECT_EQ(model->permissionTitles(), (QStringList{"Open only", "Open and start"}));
    EXPECT_EQ(model->permissionIndex(), 0);
    model->setPermissionIndex(1);
    EXPECT_EQ(Defaults::shared().value(QStringLiteral("sharing.permission")).toString(),
              QStringLiteral("openAndStart"));
    // The list has two entries, so 7 is out of range and must be ignored, neither clamped nor
    // stored.
    model->setPermissionIndex(7);
    EXPECT_EQ(model->permissionIndex(), 1) << "an index off the list changes nothing";
}

TEST_F(ProfilePageModelTest, APhotoProblemStaysUntilAGoodPhoto)
{
    const QUrl first = goodPhoto(QStringLiteral("first.png"), Qt::red);
    model->usePhoto(first);
    ASSERT_TRUE(model->hasPhoto());
    EXPECT_EQ(model->photoLabel(), QStringLiteral("Your photo"));
    // Later comparisons are by pixel content, so this copy shows whether a refused file disturbed
    // the photo.
    const QImage before = model->photo();

    const QString fifo = path(QStringLiteral("picture.fifo"));
    // Nobody ever writes to this FIFO, so a plain blocking open would hang the test instead of
    // failing it.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QDir().mkpath(path(QStringLiteral("a folder.png")));
    struct Row {
        const char *what;
        QUrl url;
    };
    const Row rows[] = {
        {"a text file", QUrl::fromLocalFile(writeFile(QStringLiteral("notes.txt"), "not a picture\n"))},
        {"a FIFO no one writes to", QUrl::fromLocalFile(fifo)},
        {"a folder", QUrl::fromLocalFile(path(QStringLiteral("a folder.png")))},
        {"a file that is not there", QUrl::fromLocalFile(path(QStringLiteral("missing.png")))},
        {"a header claiming 30000 × 30000",
         QUrl::fromLocalFile(writeFile(QStringLiteral("huge.png"), pngClaiming(30000)))},
        {"a web address", QUrl(QStringLiteral("https://example.org/me.png"))},
    };
    for (const Row &row : rows) {
        model->usePhoto(row.url);
        EXPECT_EQ(model->photoProblem(), QStringLiteral("That file couldn't be read as a picture.")) << row.what;
        EXPECT_EQ(model->photo(), before) << row.what << ": the previous photo stays";
    }

    // A link to a good picture is as good as the picture.
    const QString linked = path(QStringLiteral("linked.png"));
    ASSERT_TRUE(QFile::link(goodPhoto(QStringLiteral("blue.png"), Qt::blue).toLocalFile(), linked));
    model->usePhoto(QUrl::fromLocalFile(linked));
    EXPECT_EQ(model->photoProblem(), QString());
    EXPECT_NE(model->photo(), before);

    // Removing leaves the message as it was.
    model->usePhoto(rows[0].url);
    // The spy is attached after the bad file was tried, so it counts the signal from the removal
    // alone.
    QSignalSpy photoChanged(model.get(), &ProfilePageModel::photoChanged);
    model->removePhoto();
    EXPECT_EQ(photoChanged.size(), 1);
    EXPECT_FALSE(model->hasPhoto());
    EXPECT_EQ(model->photoLabel(), QStringLiteral("No photo"));
    EXPECT_EQ(model->photoProblem(), QStringLiteral("That file couldn't be read as a picture."));
}

TEST_F(ProfilePageModelTest, OnlyTheFirstDroppedItemCounts)
{
    const QUrl text = QUrl::fromLocalFile(writeFile(QStringLiteral("notes.txt"), "hello\n"));
    const QUrl photo = goodPhoto(QStringLiteral("me.png"), Qt::green);
    // The good photo in second place must not be tried as a fallback when the first item fails.
    model->useDropped({text, photo});
    EXPECT_FALSE(model->hasPhoto());
    EXPECT_EQ(model->photoProblem(), QStringLiteral("That file couldn't be read as a picture."));

    model->useDropped({});
    EXPECT_EQ(model->photoProblem(), QStringLiteral("That file couldn't be read as a picture."))
        << "a drop of nothing changes nothing";

    model->useDropped({photo, text});
    EXPECT_TRUE(model->hasPhoto());
    EXPECT_EQ(model->photoProblem(), QString());
}

TEST_F(ProfilePageModelTest, TheFooterNamesWhereTheKeyIsKept)
{
    struct Row {
        const char *storage;
        const char *where;
    };
    const Row rows[] = {
        {"secretService", "kept in your keyring;"},
        {"file", "kept in a private file on this computer;"},
    };
    for (const Row &row : rows) {
        // The setting changes under a model that already exists, so the footer has to follow the
        // current value on each pass.
        Defaults::shared().setValue(RecordedIdentityKeyStorage::settingKey(), QLatin1String(row.storage));
        EXPECT_TRUE(model->idFooter().contains(QLatin1String(row.where))) << model->idFooter().toStdString();
    }
}

TEST_F(ProfilePageModelTest, TheQRCodeCarriesTheInviteText)
{
    const QImage code = model->inviteQRCode();
    ASSERT_FALSE(code.isNull());
    EXPECT_EQ(code.size(), QSize(220, 220));
    // This invite is made after the code was drawn, so the comparisons hold only if an unchanged
    // profile yields the same text each time.
    const QString invite = profile->makeInvite().link();
    ASSERT_TRUE(invite.startsWith(QStringLiteral("imlet-invite:1:")));

    const QString reader = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (reader.isEmpty()) {
        // Without a reader, the code must at least be the one the QR
        // drawer makes of exactly the invite text.
        EXPECT_EQ(code, QrCode::image(invite.toUtf8(), 220));
        return;
    }
    const QString file = path(QStringLiteral("code.png"));
    ASSERT_TRUE(code.save(file));
    QProcess zbar;
    // With --raw the reader prints the bare text without a symbol type in front; trimmed() then
    // drops the closing newline.
    zbar.start(reader, {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
    ASSERT_TRUE(zbar.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), invite);
}

} // namespace
