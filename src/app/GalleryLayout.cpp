/*
 * Turns the gallery's layout choice into stored text and back, and works out how many cards fit in
 * a width and how wide they are. GalleryLayout keeps no copy of the choice: it reads the defaults
 * on each call and passes their change signal on, so a layout written elsewhere reaches the views
 * too.
 */
#include "GalleryLayout.h"

#include "Defaults.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace GalleryViewModes {

const QList<GalleryViewMode> &allCases()
{
    static const QList<GalleryViewMode> modes{GalleryViewMode::icons, GalleryViewMode::previews,
                                              GalleryViewMode::list};
    return modes;
}

QString rawValue(GalleryViewMode mode)
{
    switch (mode) {
    case GalleryViewMode::icons:
        return QStringLiteral("icons");
    case GalleryViewMode::previews:
        return QStringLiteral("previews");
    case GalleryViewMode::list:
        return QStringLiteral("list");
    }
    return QStringLiteral("previews");
}

std::optional<GalleryViewMode> fromRaw(QStringView raw)
{
    // The comparison is exact, so "Icons" matches nothing.
    for (GalleryViewMode mode : allCases())
        if (raw == rawValue(mode))
            return mode;
    return std::nullopt;
}

QString title(GalleryViewMode mode)
{
    QString text = rawValue(mode);
    // "icons" becomes "Icons"; indexing the first character relies on no raw value being empty.
    text[0] = text[0].toUpper();
    return text;
}

QString symbol(GalleryViewMode mode)
{
    switch (mode) {
    case GalleryViewMode::icons:
        return QStringLiteral("square.grid.3x3");
    case GalleryViewMode::previews:
        return QStringLiteral("rectangle.grid.2x2");
    case GalleryViewMode::list:
        return QStringLiteral("list.bullet");
    }
    return {};
}

GalleryViewMode read(const Defaults &defaults)
{
    const std::optional<QString> stored = defaults.stringValue(QString::fromLatin1(key));
    return stored ? fromRaw(*stored).value_or(GalleryViewMode::previews) : GalleryViewMode::previews;
}

void write(Defaults &defaults, GalleryViewMode mode)
{
    defaults.setValue(QString::fromLatin1(key), rawValue(mode));
}

} // namespace GalleryViewModes

// n columns need n * 236 + (n - 1) * 22, so with one more gap added to the width each column takes
// 258. For 800 that is 822 / 258, or 3 columns; for 100 it is 0, raised to 1.
int CardColumns::count(qreal width)
{
    // Columns at their narrowest, each followed by the gap but the last.
    const int fitting = int(std::floor((width + spacing) / (minimumWidth + spacing)));
    return std::max(1, fitting);
}

qreal CardColumns::columnWidth(qreal width)
{
    const int columns = count(width);
    // The gaps are taken off before sharing: 800 with 3 columns gives (800 - 44) / 3 = 252. A
    // width of 490 holds one column, whose share of 490 is cut to 320.
    const qreal share = (width - spacing * (columns - 1)) / columns;
    return std::clamp(share, minimumWidth, maximumWidth);
}

GalleryLayout::GalleryLayout(QObject *parent)
    : GalleryLayout(Defaults::shared(), parent)
{
}

GalleryLayout::GalleryLayout(Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    connect(&m_defaults, &Defaults::valueChanged, this, [this](const QString &changed) {
        // The defaults report changes of other keys through the same signal.
        if (changed == QLatin1String(GalleryViewModes::key))
            emit viewModeChanged();
    });
}

QString GalleryLayout::viewMode() const
{
    return GalleryViewModes::rawValue(GalleryViewModes::read(m_defaults));
}

void GalleryLayout::setViewMode(const QString &raw)
{
    const std::optional<GalleryViewMode> mode = GalleryViewModes::fromRaw(raw);
    // viewMode() says "previews" when nothing is stored, so choosing previews then writes nothing.
    if (!mode || raw == viewMode())
        return;
    // The defaults announce the change, which reaches every view.
    GalleryViewModes::write(m_defaults, *mode);
}

QVariantList GalleryLayout::modes()
{
    QVariantList list;
    for (GalleryViewMode mode : GalleryViewModes::allCases())
        list.append(QVariantMap{{QStringLiteral("mode"), GalleryViewModes::rawValue(mode)},
                                {QStringLiteral("title"), GalleryViewModes::title(mode)},
                                {QStringLiteral("symbol"), GalleryViewModes::symbol(mode)}});
    return list;
}
