#include "ThemeController.h"

#include "Appearance.h"
#include "ColorSchemePortal.h"
#include "Defaults.h"
#include "Theme.h"

#include <QGuiApplication>

namespace {
const QString kAppearance = QStringLiteral("appearance");
}

ThemeController::ThemeController(Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_portal(new ColorSchemePortal(this))
{
}

ThemeController::~ThemeController() = default;

void ThemeController::start()
{
    if (m_started)
        return;
    m_started = true;
    connect(&m_defaults, &Defaults::valueChanged, this, [this](const QString &key) {
        if (key == kAppearance)
            apply();
    });
    connect(m_portal, &ColorSchemePortal::preferenceChanged, this, &ThemeController::apply);
    apply();
    m_portal->start();
}

bool ThemeController::desktopPrefersDark() const
{
    return m_portal->prefersDark();
}

void ThemeController::apply()
{
    const std::optional<ColorScheme> forced = colorSchemeOverride(m_defaults.stringValue(kAppearance));
    const bool dark = forced ? *forced == ColorScheme::dark : m_portal->prefersDark();
    if (m_dark == dark)
        return;
    m_dark = dark;
    Theme::shared().setDark(dark);
    QGuiApplication::setPalette(palette(dark));
    emit darkChanged();
}

QPalette ThemeController::palette(bool dark)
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
        palette.setColor(group, QPalette::Highlight, off ? secondary : Theme::accent());
        palette.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Link, Theme::accent());
        palette.setColor(group, QPalette::LinkVisited, Theme::accent().darker(120));
    }
    return palette;
}
