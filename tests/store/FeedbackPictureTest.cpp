/*
 * Feeds generated images to FeedbackPicture::jpegData and measures what comes back: the width
 * limit, the byte limit, the white behind clear areas, and the empty result when nothing fits or
 * nothing was given. filled() and noise() make the input in memory, and decoded() turns the JPEG
 * bytes back into an image so that its size and colours can be compared.
 */
#include "FeedbackPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// The buffer has no file name to go by, so the format is decided from the bytes. It is asked for
// before read(), while the reader still stands at the start of the picture.
QImage decoded(const QByteArray &bytes, QByteArray *format = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (format)
        *format = reader.format();
    return reader.read();
}

QImage filled(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// Noise that no JPEG quality squeezes far.
QImage noise(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on each run.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    return image;
}

} // namespace

TEST(FeedbackPictureTest, PicturesAreNarrowedToNineHundredAndNeverWidened)
{
    const struct {
        const char *name;
        QSize from;
        QSize sent;
    } rows[] = {
        {"a page twice too wide is halved", {1800, 1200}, {900, 600}},
        {"a narrow page keeps its size", {600, 400}, {600, 400}},
        {"exactly the width", {900, 2000}, {900, 2000}},
        {"a part of a pixel is cut off", {1000, 333}, {900, 299}},
    };
    // In the last row 333 * 900 / 1000 is 299.7 and the expected height is 299, so rounding to the
    // nearest pixel would fail.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QByteArray> jpeg = FeedbackPicture::jpegData(filled(row.from, QColor(40, 90, 200)));
        ASSERT_TRUE(jpeg);
        EXPECT_LT(jpeg->size(), FeedbackPicture::keptBelow);
        QByteArray format;
        const QImage back = decoded(*jpeg, &format);
        EXPECT_EQ(format, QByteArray("jpeg"));
        EXPECT_EQ(back.size(), row.sent);
    }
}

TEST(FeedbackPictureTest, WhatWasClearTurnsWhiteNotBlack)
{
    QImage clear = filled({200, 100}, Qt::transparent, QImage::Format_ARGB32);
    const std::optional<QByteArray> jpeg = FeedbackPicture::jpegData(clear);
    ASSERT_TRUE(jpeg);
    const QColor middle = decoded(*jpeg).pixelColor(100, 50);
    // JPEG is lossy, so nearly white is enough; black would have a lightness of 0.
    EXPECT_GT(middle.lightness(), 245) << middle.name().toStdString();
}

TEST(FeedbackPictureTest, APictureTooLargeEvenAtTheLowestQualityIsLeftOut)
{
    EXPECT_FALSE(FeedbackPicture::jpegData(noise({900, 900}))) << "the note then goes without it";
    // Noise too large at quality 60 but not at 40: a lower quality is
    // tried before giving up.
    const QImage middling = noise({700, 466});
    QByteArray atSixty;
    QBuffer buffer(&atSixty);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(60);
    ASSERT_TRUE(writer.write(middling));
    // If quality 60 already fitted, the success below would not show that a lower one was tried.
    ASSERT_GE(atSixty.size(), FeedbackPicture::keptBelow);
    const std::optional<QByteArray> smaller = FeedbackPicture::jpegData(middling);
    ASSERT_TRUE(smaller);
    EXPECT_LT(smaller->size(), FeedbackPicture::keptBelow);
    EXPECT_EQ(decoded(*smaller).size(), QSize(700, 466));
    EXPECT_FALSE(FeedbackPicture::jpegData(QImage())) << "no picture, no bytes";
}
