#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <optional>

// The look every view shares: the palette, the corner radii and spacings,
// the monospaced font, and the two helpers that turn an imlet into colour.
//
// There is one Theme for the process. Whether the desktop is dark is told to
// it from outside (`setDark`), as is the desktop's wish for less motion; the
// colours that the desktop draws differently in the dark follow `dark`, the
// brand colours (accent, live, warm, the mark's ink) stay the same in both.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor live READ live CONSTANT)
    Q_PROPERTY(QColor warm READ warm CONSTANT)
    Q_PROPERTY(QColor markInk READ markInk CONSTANT)
    Q_PROPERTY(QColor busy READ busy NOTIFY darkChanged)
    Q_PROPERTY(QColor failure READ failure NOTIFY darkChanged)
    Q_PROPERTY(QColor success READ success NOTIFY darkChanged)
    Q_PROPERTY(QColor yellow READ yellow NOTIFY darkChanged)
    Q_PROPERTY(QColor text READ text NOTIFY darkChanged)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY darkChanged)
    Q_PROPERTY(QColor tertiaryText READ tertiaryText NOTIFY darkChanged)
    Q_PROPERTY(QColor quaternaryFill READ quaternaryFill NOTIFY darkChanged)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY darkChanged)
    Q_PROPERTY(QColor sidebarBackground READ sidebarBackground NOTIFY darkChanged)

    Q_PROPERTY(int radiusSm READ radiusSm CONSTANT)
    Q_PROPERTY(int radiusMd READ radiusMd CONSTANT)
    Q_PROPERTY(int radiusLg READ radiusLg CONSTANT)
    Q_PROPERTY(int radiusXl READ radiusXl CONSTANT)
    Q_PROPERTY(int spaceXs READ spaceXs CONSTANT)
    Q_PROPERTY(int spaceSm READ spaceSm CONSTANT)
    Q_PROPERTY(int spaceMd READ spaceMd CONSTANT)
    Q_PROPERTY(int spaceLg READ spaceLg CONSTANT)
    Q_PROPERTY(int spaceXl READ spaceXl CONSTANT)
    Q_PROPERTY(int spaceXxl READ spaceXxl CONSTANT)

    Q_PROPERTY(QFont mono READ mono CONSTANT)

public:
    // Corner radii of rounded rectangles, in points.
    struct Radius {
        static constexpr int sm = 6;
        static constexpr int md = 8;
        static constexpr int lg = 12;
        static constexpr int xl = 16;
    };
    // Stack spacings and paddings, in points.
    struct Space {
        static constexpr int xs = 4;
        static constexpr int sm = 8;
        static constexpr int md = 12;
        static constexpr int lg = 16;
        static constexpr int xl = 24;
        static constexpr int xxl = 32;
    };

    static Theme &shared();
    // QML gets the same instance as the C++ code, never one of its own.
    static Theme *create(QQmlEngine *, QJSEngine *);

    bool dark() const { return m_dark; }
    void setDark(bool dark);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

    static QColor accent();
    static QColor live();
    static QColor warm();
    static QColor markInk();
    // The desktop's standard orange, red, green and yellow.
    QColor busy() const;
    QColor failure() const;
    QColor success() const;
    QColor yellow() const;
    // The default text colour, the ones for less and least important text
    // (placeholders too), the faint fill of quiet controls, the colour
    // behind a window's content and the one behind its sidebar.
    QColor text() const;
    QColor secondaryText() const;
    QColor tertiaryText() const;
    QColor quaternaryFill() const;
    QColor windowBackground() const;
    QColor sidebarBackground() const;

    static int radiusSm() { return Radius::sm; }
    static int radiusMd() { return Radius::md; }
    static int radiusLg() { return Radius::lg; }
    static int radiusXl() { return Radius::xl; }
    static int spaceXs() { return Space::xs; }
    static int spaceSm() { return Space::sm; }
    static int spaceMd() { return Space::md; }
    static int spaceLg() { return Space::lg; }
    static int spaceXl() { return Space::xl; }
    static int spaceXxl() { return Space::xxl; }

    // The system's monospaced font at the size of secondary text.
    static QFont mono();

    // The dominant hue (0 up to, not including, 1) of the icon image at
    // `imagePath`; none for no path, a file that is no image, or an image
    // that is grey, dark or mostly clear. Answers are kept per path text, so
    // views may ask on every redraw.
    static std::optional<double> averageColor(const std::optional<QString> &imagePath);
    // The two colours drawn behind an imlet of `hue`, the lighter first.
    static QList<QColor> gradient(double hue);
    // For QML: the same two colours as a list.
    Q_INVOKABLE static QVariantList gradientColors(double hue);
    // `colour` as eight hex digits, alpha first, without the "#": the form
    // picture addresses take colours in.
    Q_INVOKABLE static QString hexArgb(const QColor &colour);

    // The palette windows are drawn with, light or dark.
    static QPalette palette(bool dark);
    // One colour of it by role name ("window", "windowText", "base", "text",
    // "button", "buttonText", …), for the windows' own palettes, which
    // follow the theme at once where the application's palette reaches the
    // controls only when they are made.
    Q_INVOKABLE static QColor paletteColor(bool dark, const QString &role);

signals:
    void darkChanged();
    void reduceMotionChanged();

private:
    Theme();

    bool m_dark = false;
    bool m_reduceMotion = false;
};
