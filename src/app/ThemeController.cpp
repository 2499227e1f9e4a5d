/*
 * Works out one light-or-dark answer from the stored setting and the desktop's preference and
 * hands it to the shared Theme and the application palette. A change of either input runs apply(),
 * which ends early when the answer is still the one in m_dark. Reduced motion goes its own way,
 * straight from the animations portal to the Theme.
 */
#include "ThemeController.h"

#include "AnimationsPortal.h"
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
    , m_animations(new AnimationsPortal(this))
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
    // Sets a scheme before the portal is started; what the portal reports later comes in through
    // the connection above.
    apply();
    m_portal->start();
    // The desktop's "reduce motion": animations off there means none here.
    connect(m_animations, &AnimationsPortal::enabledChanged, this,
            [this] { Theme::shared().setReduceMotion(!m_animations->enabled()); });
    Theme::shared().setReduceMotion(!m_animations->enabled());
    m_animations->start();
}

bool ThemeController::desktopPrefersDark() const
{
    return m_portal->prefersDark();
}

void ThemeController::apply()
{
    const std::optional<ColorScheme> forced = colorSchemeOverride(m_defaults.stringValue(kAppearance));
    const bool dark = forced ? *forced == ColorScheme::dark : m_portal->prefersDark();
    // m_dark is empty before the first call, so that call passes even when the answer is light.
    if (m_dark == dark)
        return;
    m_dark = dark;
    Theme::shared().setDark(dark);
    QGuiApplication::setPalette(palette(dark));
    emit darkChanged();
}

QPalette ThemeController::palette(bool dark)
{
    return Theme::palette(dark);
}
