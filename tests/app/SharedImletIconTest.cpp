#include "SharedImletIcon.h"

#include "SharingCenter.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

QByteArray jpeg(int width, int height, int quality = 50)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

QByteArray png(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "png"));
    return bytes;
}

// A valid JPEG grown to exactly `total` bytes by a comment segment right
// after its start marker, so only the length differs between two cases.
QByteArray jpegOfLength(qsizetype total)
{
    const QByteArray base = jpeg(64, 64);
    const qsizetype payload = total - base.size() - 4;
    EXPECT_GE(payload, 0);
    EXPECT_LE(payload, 65533);
    QByteArray segment("\xFF\xFE", 2);
    const int length = int(payload + 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(QByteArray(payload, 'x'));
    return base.left(2) + segment + base.mid(2);
}

struct ReadCase {
    const char *name;
    std::optional<QByteArray> bytes;
    std::optional<QSize> size;
};

class SharedImletIconReadTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(SharedImletIconReadTest, TakesOnlySmallJpegsAndGivesTheirOwnSize)
{
    const ReadCase &row = GetParam();
    const std::optional<QImage> image = SharedImletIcon::image(row.bytes);
    ASSERT_EQ(image.has_value(), row.size.has_value());
    if (row.size)
        EXPECT_EQ(image->size(), *row.size);
    // What the view draws through follows the same reading: no source, no
    // picture; the placeholder shows instead.
    EXPECT_EQ(SharedImletIcon::source(row.bytes, 60, 14).isEmpty(), !row.size.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, SharedImletIconReadTest,
    ::testing::Values(ReadCase{"Exactly4096Bytes", jpegOfLength(4096), QSize(64, 64)},
                      ReadCase{"Over4096Bytes", jpegOfLength(4097), std::nullopt},
                      ReadCase{"PngBytes", png(32), std::nullopt},
                      ReadCase{"Jpeg128Square", jpeg(128, 128), QSize(128, 128)},
                      ReadCase{"Jpeg129Wide", jpeg(129, 20), std::nullopt},
                      ReadCase{"Jpeg129High", jpeg(20, 129), std::nullopt},
                      ReadCase{"JpegStartOnly", QByteArray("\xFF\xD8\xFF", 3), std::nullopt},
                      ReadCase{"NoBytes", std::nullopt, std::nullopt},
                      ReadCase{"EmptyBytes", QByteArray(), std::nullopt}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST(SharedImletIconImagesTest, DrawsOnlyWhatPassesAtTheSizeAsked)
{
    SharedImletIconImages provider;
    const QString good = SharedImletIcon::source(jpeg(96, 96), 60, 14);
    const QString prefix = QStringLiteral("image://sharedicons/");
    ASSERT_TRUE(good.startsWith(prefix));
    QSize size;
    const QImage drawn = provider.requestImage(good.mid(prefix.size()), &size, {});
    EXPECT_EQ(drawn.size(), QSize(60, 60));
    EXPECT_EQ(size, QSize(60, 60));
    // Rounded: the very corner is clear, the middle is the picture.
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(drawn.pixel(30, 30)), 255);

    // Any item can name any source: bytes the reading refuses are refused
    // here too, and so are sizes no view asks for.
    const QByteArray pngText = png(16).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QByteArray jpegText =
        jpeg(32, 32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    for (const QString &id : {QStringLiteral("60/14/") + QString::fromLatin1(pngText),
                              QStringLiteral("100000/0/") + QString::fromLatin1(jpegText),
                              QStringLiteral("60/14/not*base64"), QStringLiteral("60/") + QString::fromLatin1(jpegText)})
        EXPECT_TRUE(provider.requestImage(id, &size, {}).isNull()) << id.left(20).toStdString();
}

TEST(SharedImletIconPlaceholderTest, WithoutBytesShowsTheInitialOnTheHueOfTheId)
{
    SharedImletInfo info;
    info.id = QUuid::fromString(QStringLiteral("{6f1c2a3b-4d5e-4f60-8172-93a4b5c6d7e8}"));
    info.name = QStringLiteral("notes board");
    // The hue is the stand-in record's, worked out from the id alone.
    ProjectRecord record;
    record.id = info.id;
    EXPECT_DOUBLE_EQ(SharedImletIcon::hue(info), record.hue());
    EXPECT_EQ(SharedImletIcon::initial(info), QStringLiteral("N"));
    SharedImletInfo renamed = info;
    renamed.name = QStringLiteral("Board");
    EXPECT_DOUBLE_EQ(SharedImletIcon::hue(renamed), SharedImletIcon::hue(info));

    // The view's reading of a SharingValues map: no "icon", no source.
    const QVariantMap values{{QStringLiteral("id"), QStringLiteral("6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8")},
                             {QStringLiteral("name"), info.name}};
    EXPECT_TRUE(SharedImletIconLook::source(values, 30, 7).isEmpty());
    EXPECT_DOUBLE_EQ(SharedImletIconLook::hue(values), record.hue());
}

} // namespace
