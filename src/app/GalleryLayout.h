#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringView>

#include <cmath>
#include <optional>

class Defaults;

// The gallery's three layouts, kept in the defaults as their raw values.
enum class GalleryViewMode { icons, previews, list };

namespace GalleryViewModes {
inline constexpr char key[] = "galleryViewMode";
const QList<GalleryViewMode> &allCases();
QString rawValue(GalleryViewMode mode);
// Exactly one of the three raw values; anything else is none.
std::optional<GalleryViewMode> fromRaw(QStringView raw);
QString title(GalleryViewMode mode);
QString symbol(GalleryViewMode mode);
// The stored layout; previews when absent or not one of the three.
GalleryViewMode read(const Defaults &defaults);
void write(Defaults &defaults, GalleryViewMode mode);
} // namespace GalleryViewModes

// The preview grid's one adaptive column, shared by the gallery and the
// shared-with-me section: as many columns of 236 to 320 wide as fit, 22
// apart.
struct CardColumns {
    static constexpr qreal minimumWidth = 236;
    static constexpr qreal maximumWidth = 320;
    static constexpr qreal spacing = 22;
    // How many columns fit in `width`; at least one.
    static int count(qreal width);
    // The width of each column when `width` holds count(width) of them,
    // never past the maximum.
    static qreal columnWidth(qreal width);
};

// The same to views: the layouts, the stored one, and the column rule.
class GalleryLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The stored layout's raw value; writing stores it at once.
    Q_PROPERTY(QString viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    // {mode, title, symbol} per layout, in order.
    Q_PROPERTY(QVariantList modes READ modes CONSTANT)

public:
    explicit GalleryLayout(QObject *parent = nullptr);
    GalleryLayout(Defaults &defaults, QObject *parent = nullptr);

    QString viewMode() const;
    void setViewMode(const QString &raw);
    static QVariantList modes();

    Q_INVOKABLE static int cardColumnCount(qreal width) { return CardColumns::count(width); }
    // In whole points: a card of a fractional width would have every one of
    // its pictures stretched by a fraction of a pixel, which Qt's software
    // renderer draws several times slower than a picture at its own size.
    Q_INVOKABLE static qreal cardColumnWidth(qreal width) { return std::floor(CardColumns::columnWidth(width)); }

signals:
    void viewModeChanged();

private:
    Defaults &m_defaults;
};
