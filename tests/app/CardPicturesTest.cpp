#include "IconFaceAddress.h"
#include "IconFaceImages.h"
#include "SoftShadowImages.h"
#include "Theme.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// The gallery card is rounded at all four corners: its picture at the top,
// its face below. The software renderer clips only to rectangles, so the
// pictures carry the rounding themselves.
TEST(CardPictures, TheStageIsRoundedAtTheTopAndSquareBelow)
{
    const QColor outline = QColor::fromRgbF(0, 0, 0, 0.09f);
    for (const auto style : {IconFaceImages::StageStyle::diagonal, IconFaceImages::StageStyle::document}) {
        SCOPED_TRACE(int(style));
        for (const qreal scale : {1.0, 2.0}) {
            SCOPED_TRACE(scale);
            const QSize pixels(int(236 * scale), int(158 * scale));
            const QImage stage = IconFaceImages::stage(0.6, QSizeF(236, 158), pixels, style, outline);
            ASSERT_EQ(stage.size(), pixels);
            const int w = pixels.width() - 1;
            const int h = pixels.height() - 1;
            EXPECT_EQ(alphaAt(stage, 0, 0), 0);
            EXPECT_EQ(alphaAt(stage, w, 0), 0);
            EXPECT_EQ(alphaAt(stage, w / 2, h / 2), 255);
            EXPECT_EQ(alphaAt(stage, 1, h), 255);
            EXPECT_EQ(alphaAt(stage, w - 1, h), 255);
        }
    }
    // A colour the address cannot read leaves the edge as the clear one
    // does, rather than drawing it black.
    const QImage unread = IconFaceImages::stage(0.6, QSizeF(236, 158), QSize(236, 158),
                                                IconFaceImages::StageStyle::diagonal, QColor());
    const QImage clear = IconFaceImages::stage(0.6, QSizeF(236, 158), QSize(236, 158),
                                               IconFaceImages::StageStyle::diagonal, Qt::transparent);
    EXPECT_EQ(unread.pixel(118, 0), clear.pixel(118, 0));
    // The outline itself darkens the top edge and the sides, not the middle.
    const QImage outlined = IconFaceImages::stage(0.6, QSizeF(236, 158), QSize(236, 158),
                                                  IconFaceImages::StageStyle::diagonal, outline);
    EXPECT_LT(qGray(outlined.pixel(118, 0)), qGray(clear.pixel(118, 0)));
    EXPECT_LT(qGray(outlined.pixel(0, 79)), qGray(clear.pixel(0, 79)));
    EXPECT_EQ(outlined.pixel(118, 79), clear.pixel(118, 79));
}

// The stage and the icon are worked out pixel by pixel. QPainter's
// antialiased fills of the same shapes are the measure: the same gradient
// the same way round, the same corners, the same faint edge, within a few
// levels where the rim's ramp differs from Qt's exact coverage.
QImage paintedFace(QSizeF picture, QSize pixels, QSizeF shape, double radius, const QGradient &fill,
                   const QColor &edge, const QGradient *sheen = nullptr)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels.width() / picture.width(), pixels.height() / picture.height());
    QPainterPath face;
    face.addRoundedRect(QRectF(QPointF(), shape), radius, radius);
    painter.fillPath(face, fill);
    if (sheen)
        painter.fillPath(face, *sheen);
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(QRectF(QPointF(), shape), radius, radius);
    ring.addRoundedRect(QRectF(QPointF(), shape).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.fillPath(ring, edge);
    return image;
}

// The largest difference of a channel, apart for the pixels both cover
// wholly and for the rim's.
struct Difference {
    int inside = 0;
    int rim = 0;
};

Difference differenceOf(const QImage &a, const QImage &b)
{
    Difference difference;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            int &kind = qAlpha(p) == 255 && qAlpha(q) == 255 ? difference.inside : difference.rim;
            kind = std::max(kind, most);
        }
    }
    return difference;
}

TEST(CardPictures, TheFacesAreWhatQPainterWouldFill)
{
    const QColor outline(0, 0, 0, 0x17);
    const QList<QColor> colours = Theme::gradient(0.6);
    const QSizeF stage(236, 158);
    const QSizeF card(236, 158 + 2 * IconFaceImages::kCardRadius);
    QLinearGradient diagonal(0, 0, stage.width(), stage.height());
    diagonal.setColorAt(0, colours.value(0));
    diagonal.setColorAt(1, colours.value(1));
    QLinearGradient down(0, 0, 0, stage.height());
    down.setColorAt(0, QColor::fromHsvF(0.6f, 0.18f, 0.30f));
    down.setColorAt(1, QColor::fromHsvF(0.6f, 0.25f, 0.16f));
    QLinearGradient iconFill(0, 0, 54, 54);
    iconFill.setColorAt(0, colours.value(0));
    iconFill.setColorAt(1, colours.value(1));
    QLinearGradient sheen(0, 0, 0, 27);
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.28f));
    sheen.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    const QColor iconEdge = QColor::fromRgbF(1, 1, 1, 0.12f);
    for (const qreal scale : {1.0, 2.0, 1.5}) {
        SCOPED_TRACE(scale);
        const QSize stagePixels(qRound(stage.width() * scale), qRound(stage.height() * scale));
        const QSize iconPixels(qRound(54 * scale), qRound(54 * scale));
        const struct {
            const char *name;
            QImage drawn;
            QImage painted;
        } cases[] = {
            {"diagonal stage",
             IconFaceImages::stage(0.6, stage, stagePixels, IconFaceImages::StageStyle::diagonal, outline),
             paintedFace(stage, stagePixels, card, IconFaceImages::kCardRadius, diagonal, outline)},
            {"document stage",
             IconFaceImages::stage(0.6, stage, stagePixels, IconFaceImages::StageStyle::document, outline),
             paintedFace(stage, stagePixels, card, IconFaceImages::kCardRadius, down, outline)},
            {"document stage without an outline",
             IconFaceImages::stage(0.6, stage, stagePixels, IconFaceImages::StageStyle::document, QColor()),
             paintedFace(stage, stagePixels, card, IconFaceImages::kCardRadius, down, Qt::transparent)},
            {"icon", IconFaceImages::icon(0.6, 54, 14, iconPixels),
             paintedFace(QSizeF(54, 54), iconPixels, QSizeF(54, 54), 14, iconFill, iconEdge, &sheen)},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(c.drawn.size(), c.painted.size());
            const Difference difference = differenceOf(c.drawn, c.painted);
            // The rim's pixels may differ by a few hundredths of their
            // cover; a corner left square or clear differs by all of it.
            EXPECT_LE(difference.inside, 4);
            EXPECT_LE(difference.rim, 40);
        }
    }
}

// A filter switch lets go of a screen of pictures and brings them back a
// moment later: the provider hands out what it drew before instead of
// drawing it again, and draws anew for another address or size.
TEST(CardPictures, TheProviderKeepsWhatItDrew)
{
    IconFaceImages provider;
    const QString stage = QStringLiteral("stage/0.6000/236/158/diagonal/17000000");
    QSize size;
    const QImage first = provider.requestImage(stage, &size, QSize(236, 158));
    EXPECT_EQ(size, QSize(236, 158));
    EXPECT_EQ(provider.requestImage(stage, &size, QSize(236, 158)).cacheKey(), first.cacheKey());
    const QImage larger = provider.requestImage(stage, &size, QSize(472, 316));
    EXPECT_EQ(size, QSize(472, 316));
    EXPECT_NE(larger.cacheKey(), first.cacheKey());
    EXPECT_NE(provider.requestImage(QStringLiteral("stage/0.7000/236/158/diagonal/17000000"), &size, QSize(236, 158))
                  .cacheKey(),
              first.cacheKey());
}

// Each address draws what its fields say: read wrongly, a picture comes out
// of the right size but the wrong shape, which no view notices.
TEST(CardPictures, EachAddressDrawsItsPicture)
{
    const QColor outline(0, 0, 0, 0x17);
    const QColor page = QColor::fromRgbF(1, 1, 1, 0.92f);
    const double cardPad = IconFaceImages::kCardShadowPad;
    const double windowPad = IconFaceImages::kWindowShadowPad;
    const struct {
        const char *address;
        QSize pixels;
        QImage drawn;
    } cases[] = {
        {"icon/0.3000/54/14", QSize(108, 108), IconFaceImages::icon(0.3, 54, 14, QSize(108, 108))},
        {"stage/0.6000/236/158/diagonal/17000000", QSize(236, 158),
         IconFaceImages::stage(0.6, QSizeF(236, 158), QSize(236, 158), IconFaceImages::StageStyle::diagonal, outline)},
        {"stage/0.6000/236/158/document", QSize(236, 158),
         IconFaceImages::stage(0.6, QSizeF(236, 158), QSize(236, 158), IconFaceImages::StageStyle::document, QColor())},
        {"page/113/150/6/ebffffff", QSize(113, 150), IconFaceImages::page(QSizeF(113, 150), QSize(113, 150), 6, page)},
        {"card/280/220/ffececec/17000000", QSize(308, 251),
         IconFaceImages::card(QSizeF(280 + 2 * cardPad, 220 + 2 * cardPad + IconFaceImages::kCardShadowOffset),
                              QSize(308, 251), QColor(236, 236, 236), outline)},
        {"window/250/138/sheen", QSize(298, 192),
         IconFaceImages::window(QSizeF(250 + 2 * windowPad, 138 + 2 * windowPad + IconFaceImages::kWindowShadowOffset),
                                QSize(298, 192), true)},
    };
    IconFaceImages provider;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        QSize size;
        const QImage image = provider.requestImage(QString::fromLatin1(c.address), &size, c.pixels);
        EXPECT_EQ(size, c.pixels);
        EXPECT_EQ(image, c.drawn);
    }
}

// The addresses the items make in C++ are the ones the provider reads, and
// follow their parts as they change; an empty size makes none.
TEST(CardPictures, TheItemsAddressesNameTheirPictures)
{
    IconFaceAddress icon;
    icon.setHue(0.3);
    icon.setRadius(14);
    EXPECT_TRUE(icon.address().isEmpty()) << "no side yet";
    icon.setSide(54);
    EXPECT_EQ(icon.address(), QUrl(QStringLiteral("image://iconface/icon/0.3000/54/14")));
    icon.setHue(0.71234);
    EXPECT_EQ(icon.address(), QUrl(QStringLiteral("image://iconface/icon/0.7123/54/14")));

    const QColor outline(0, 0, 0, 0x17);
    const QUrl stage = IconFaceAddress::stageAddress(0.6, QSizeF(286.5, 158), true, outline);
    EXPECT_EQ(stage, QUrl(QStringLiteral("image://iconface/stage/0.6000/286.5/158/document/17000000")));
    EXPECT_EQ(IconFaceAddress::stageAddress(0.6, QSizeF(286.5, 158), false, outline),
              QUrl(QStringLiteral("image://iconface/stage/0.6000/286.5/158/diagonal/17000000")));
    EXPECT_TRUE(IconFaceAddress::stageAddress(0.6, QSizeF(286.5, 0), false, outline).isEmpty());

    IconFaceImages provider;
    QSize size;
    EXPECT_EQ(provider.requestImage(icon.address().path().mid(1), &size, QSize(108, 108)),
              IconFaceImages::icon(0.7123, 54, 14, QSize(108, 108)));
    EXPECT_EQ(provider.requestImage(stage.path().mid(1), &size, QSize(287, 158)),
              IconFaceImages::stage(0.6, QSizeF(286.5, 158), QSize(287, 158), IconFaceImages::StageStyle::document,
                                    outline));
}

TEST(CardPictures, TheCardAtRestIsItsFaceOverItsShadow)
{
    const QColor fill(236, 236, 236);
    const QColor outline = QColor::fromRgbF(0, 0, 0, 0.09f);
    const double pad = IconFaceImages::kCardShadowPad;
    const QSizeF points(280 + 2 * pad, 220 + 2 * pad + IconFaceImages::kCardShadowOffset);
    const QImage card = IconFaceImages::card(points, points.toSize(), fill, outline);
    const int left = int(pad);
    const int top = int(pad);
    // The face's middle is its fill, opaque.
    EXPECT_EQ(card.pixel(left + 140, top + 110), fill.rgba());
    // Its rounded corner shows only the faint shadow, not the fill.
    EXPECT_LT(alphaAt(card, left, top), 40);
    // The shadow lies below the face, faint and fading outwards.
    const int below = top + 220 + 3;
    EXPECT_GT(alphaAt(card, left + 140, below), 0);
    EXPECT_LE(alphaAt(card, left + 140, below), int(255 * IconFaceImages::kCardShadowStrength) + 1);
    EXPECT_GT(alphaAt(card, left + 140, below), alphaAt(card, left + 140, below + 8));
    // A colour the address cannot read draws no outline rather than a black
    // one.
    const QImage unread = IconFaceImages::card(points, points.toSize(), fill, QColor());
    const QImage clear = IconFaceImages::card(points, points.toSize(), fill, Qt::transparent);
    EXPECT_EQ(unread.pixel(left + 140, top), clear.pixel(left + 140, top));
}

// A document's placeholder: a rounded page of see-through white, its
// corners clear, drawn at 1× and 2×.
TEST(CardPictures, ThePageIsOneRoundedColour)
{
    const QColor fill = QColor::fromRgbF(1, 1, 1, 0.92f);
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const QImage page = IconFaceImages::page(QSizeF(113, 150), QSize(113 * scale, 150 * scale), 6, fill);
        ASSERT_EQ(page.size(), QSize(113 * scale, 150 * scale));
        EXPECT_EQ(alphaAt(page, 0, 0), 0);
        EXPECT_EQ(alphaAt(page, page.width() - 1, page.height() - 1), 0);
        EXPECT_EQ(page.pixelColor(56 * scale, 75 * scale).rgba(), fill.rgba());
        EXPECT_EQ(page.pixelColor(56 * scale, 0).rgba(), fill.rgba());
    }
    // A colour the address cannot read draws nothing.
    const QImage unread = IconFaceImages::page(QSizeF(113, 150), QSize(113, 150), 6, QColor());
    EXPECT_EQ(alphaAt(unread, 56, 75), 0);
}

TEST(CardPictures, AShadowCarriesItsStrengthInItsPicture)
{
    const struct {
        float strength;
        int most;
    } cases[] = {{1, 255}, {0.1f, 26}, {0.35f, 89}, {0, 0}, {4, 255}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.strength);
        const QImage shadow = SoftShadowImages::shadow(14, 7, c.strength);
        int most = 0;
        for (int y = 0; y < shadow.height(); ++y) {
            for (int x = 0; x < shadow.width(); ++x)
                most = std::max(most, alphaAt(shadow, x, y));
        }
        EXPECT_NEAR(most, c.most, 1);
    }
}

TEST(CardPictures, ColoursTravelInAddressesAsEightHexDigits)
{
    EXPECT_EQ(Theme::hexArgb(QColor(236, 236, 236)), u"ffececec"_qs);
    EXPECT_EQ(Theme::hexArgb(QColor(0, 0, 0, 23)), u"17000000"_qs);
}

}
