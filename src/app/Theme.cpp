/*
 * Supplies the colours, fonts and palettes of the views from one process-wide object. C++ reaches
 * it through shared() and QML through create(), which hands out the same instance. The only state
 * of the object is the two flags set from outside: colours that differ in the dark read m_dark on
 * each call, and darkChanged tells bindings to read them again. The static palette functions don't
 * look at that flag but take light or dark as an argument, so a caller has to pass the current
 * value itself.
 */
#include "Theme.h"

#include <QHash>
#include <QPalette>

#include "HueCache.h"
#include "IconHue.h"
#include "LauncherIcon.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>

namespace {

// The desktop's own colours differ a little between light and dark, so that
// they keep their contrast on either background.
QColor either(bool dark, QColor light, QColor inDark)
{
    return dark ? inDark : light;
}

}

Theme::Theme() = default;

Theme &Theme::shared()
{
    // Made on first use and kept for the life of the process; it belongs to
    // the main thread even when that first use happens elsewhere.
    static Theme *const theme = [] {
        auto *made = new Theme;
        // An object can only be pushed to another thread from the one it lives in, so the move
        // happens here, on the thread that made it. With no application object yet, the theme
        // stays on the creating thread.
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    Theme *theme = &shared();
    // Without this the QML engine would own the singleton and delete it with itself, leaving
    // shared() with a dangling pointer.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    // Stored before the signal, because bindings read the colours again while it is emitted and
    // would otherwise get the old ones. The early return above spares them that work when nothing
    // changed.
    m_dark = dark;
    emit darkChanged();
}

void Theme::setReduceMotion(bool reduce)
{
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged();
}

QColor Theme::accent()
{
    return QColor::fromRgbF(0.31f, 0.42f, 0.96f);
}

QColor Theme::live()
{
    return QColor::fromRgbF(0.21f, 0.77f, 0.42f);
}

QColor Theme::warm()
{
    return QColor::fromRgbF(0.85f, 0.47f, 0.34f);
}

QColor Theme::markInk()
{
    return QColor::fromRgbF(0.078f, 0.086f, 0.122f);
}

QColor Theme::busy() const
{
    return either(m_dark, QColor(255, 149, 0), QColor(255, 159, 10));
}

QColor Theme::failure() const
{
    return either(m_dark, QColor(255, 59, 48), QColor(255, 69, 58));
}

QColor Theme::success() const
{
    return either(m_dark, QColor(40, 205, 65), QColor(50, 215, 75));
}

QColor Theme::yellow() const
{
    return either(m_dark, QColor(255, 204, 0), QColor(255, 214, 10));
}

QColor Theme::text() const
{
    // Translucent black or white, so the text takes on some of the colour beneath it; palette()
    // uses opaque greys instead.
    return either(m_dark, QColor::fromRgbF(0, 0, 0, 0.85f), QColor::fromRgbF(1, 1, 1, 0.85f));
}

QColor Theme::secondaryText() const
{
    return either(m_dark, QColor::fromRgbF(0, 0, 0, 0.5f), QColor::fromRgbF(1, 1, 1, 0.55f));
}

QColor Theme::tertiaryText() const
{
    return either(m_dark, QColor::fromRgbF(0, 0, 0, 0.3f), QColor::fromRgbF(1, 1, 1, 0.3f));
}

QColor Theme::quaternaryFill() const
{
    return either(m_dark, QColor::fromRgbF(0, 0, 0, 0.1f), QColor::fromRgbF(1, 1, 1, 0.1f));
}

QColor Theme::windowBackground() const
{
    // palette() repeats these two values as its window colour, so a change here has to be made
    // there as well.
    return either(m_dark, QColor(236, 236, 236), QColor(50, 50, 50));
}

// A shade off the window's colour: the desktop draws no translucent
// material behind it, so the sidebar stands apart by its tone alone.
QColor Theme::sidebarBackground() const
{
    return either(m_dark, QColor(226, 226, 228), QColor(40, 40, 42));
}

QFont Theme::mono()
{
    // Secondary text is one step below body text: 12 against 13 points on
    // the desktops the sizes were chosen on.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The size is -1 for a font set in pixels, and the fixed font then keeps its own size. A body
    // of 13 points gives 12, and one of 10 gives about 9.2.
    const qreal body = QGuiApplication::font().pointSizeF();
    if (body > 0)
        font.setPointSizeF(body * 12.0 / 13.0);
    return font;
}

std::optional<double> Theme::averageColor(const std::optional<QString> &imagePath)
{
    // An absent path is answered without touching the cache; an empty string still counts as a
    // path and goes on to it.
    if (!imagePath)
        return std::nullopt;
    // Read and written on the main thread only, like every view.
    static HueCache cache(&IconHue::ofFile);
    return cache.hue(*imagePath);
}

QList<QColor> Theme::gradient(double hue)
{
    return LauncherIcon::gradient(hue);
}

QString Theme::hexArgb(const QColor &colour)
{
    // rgba() packs alpha into the top byte, and padding to eight digits keeps small alphas
    // readable: red 1, green 2, blue 3 at alpha 10 gives 0a010203, which would otherwise lose its
    // first digit.
    return QStringLiteral("%1").arg(colour.rgba(), 8, 16, QLatin1Char('0'));
}

QVariantList Theme::gradientColors(double hue)
{
    QVariantList colours;
    for (const QColor &colour : gradient(hue))
        colours.append(colour);
    return colours;
}

QPalette Theme::palette(bool dark)
{
    // The theme's window colour, and opaque forms of its text colours over
    // it, since widgets draw palette colours without blending.
    const QColor window = dark ? QColor(50, 50, 50) : QColor(236, 236, 236);
    const QColor base = dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
    const QColor alternateBase = dark ? QColor(40, 40, 40) : QColor(245, 245, 245);
    const QColor button = dark ? QColor(64, 64, 64) : QColor(250, 250, 250);
    const QColor text = dark ? QColor(223, 223, 223) : QColor(38, 38, 38);
    const QColor secondary = dark ? QColor(150, 150, 150) : QColor(128, 128, 128);
    const QColor disabled = dark ? QColor(110, 110, 110) : QColor(170, 170, 170);

    QPalette palette;
    // Each group gets its own value for the roles below, so none of them is left at a default when
    // a window loses focus or a control is disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, off ? disabled : text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, alternateBase);
        palette.setColor(group, QPalette::ToolTipBase, base);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, secondary);
        palette.setColor(group, QPalette::Text, off ? disabled : text);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, off ? disabled : text);
        palette.setColor(group, QPalette::BrightText, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Light, dark ? QColor(90, 90, 90) : QColor(255, 255, 255));
        palette.setColor(group, QPalette::Midlight, dark ? QColor(75, 75, 75) : QColor(227, 227, 227));
        palette.setColor(group, QPalette::Mid, dark ? QColor(45, 45, 45) : QColor(160, 160, 160));
        palette.setColor(group, QPalette::Dark, dark ? QColor(25, 25, 25) : QColor(160, 160, 160));
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
        // A disabled selection turns grey instead of keeping the accent, so it doesn't look
        // active.
        palette.setColor(group, QPalette::Highlight, off ? secondary : accent());
        palette.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Link, accent());
        // darker(120) divides the brightness by 1.2, so the accent's blue of 0.96 drops to about
        // 0.8.
        palette.setColor(group, QPalette::LinkVisited, accent().darker(120));
    }
    return palette;
}

QColor Theme::paletteColor(bool dark, const QString &role)
{
    static const QHash<QString, QPalette::ColorRole> roles{
        {QStringLiteral("window"), QPalette::Window},         {QStringLiteral("windowText"), QPalette::WindowText},
        {QStringLiteral("base"), QPalette::Base},             {QStringLiteral("alternateBase"), QPalette::AlternateBase},
        {QStringLiteral("text"), QPalette::Text},             {QStringLiteral("button"), QPalette::Button},
        {QStringLiteral("buttonText"), QPalette::ButtonText}, {QStringLiteral("placeholderText"), QPalette::PlaceholderText},
        {QStringLiteral("light"), QPalette::Light},           {QStringLiteral("midlight"), QPalette::Midlight},
        {QStringLiteral("mid"), QPalette::Mid},               {QStringLiteral("dark"), QPalette::Dark},
        {QStringLiteral("highlight"), QPalette::Highlight},   {QStringLiteral("highlightedText"), QPalette::HighlightedText},
        {QStringLiteral("toolTipBase"), QPalette::ToolTipBase}, {QStringLiteral("toolTipText"), QPalette::ToolTipText},
    };
    // Builds the whole palette to read one colour from its active group. Role names match exactly,
    // and an unknown one falls back to the window colour: in the dark, button gives 64, 64, 64 but
    // Button gives 50, 50, 50.
    return palette(dark).color(QPalette::Active, roles.value(role, QPalette::Window));
}
