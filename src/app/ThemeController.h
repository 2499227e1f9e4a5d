#pragma once

#include <QObject>
#include <QPalette>

#include <optional>

class AnimationsPortal;
class ColorSchemePortal;
class Defaults;

// Draws every window light or dark: the stored "appearance" forces one, and
// "system" (or a text that names no appearance) follows the desktop's wish
// as its settings portal tells it. The choice goes to the shared Theme and
// to the application palette, whose highlight is the accent colour. It also
// tells the Theme when the desktop has animations switched off, so views
// reduce their motion. The application makes one and starts it before its
// first window.
class ThemeController : public QObject
{
    Q_OBJECT

public:
    explicit ThemeController(Defaults &defaults, QObject *parent = nullptr);
    ~ThemeController() override;

    // Applies the scheme at once, then follows the setting and the desktop.
    // Later calls do nothing.
    void start();

    bool dark() const { return m_dark.value_or(false); }
    // The desktop's own wish, whatever the setting says.
    bool desktopPrefersDark() const;

    // The palette windows are drawn with.
    static QPalette palette(bool dark);

signals:
    void darkChanged();

private:
    void apply();

    Defaults &m_defaults;
    ColorSchemePortal *m_portal;
    AnimationsPortal *m_animations;
    bool m_started = false;
    std::optional<bool> m_dark;
};
