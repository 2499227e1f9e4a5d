/*
 * Supplies the texts, icon data and animation state of the guide that shows an imlet being dragged
 * into the app menu. The guide is taken from the store in setStore, and the getters read it from
 * there, falling back to plain values when there is none. A run starts with begin and ends in
 * land, by way of the timer or at once under reduced motion.
 */
#include "DockGuideState.h"

#include "DesktopOpener.h"

#include <algorithm>

namespace {

// The curve's ends are the centres of the icon in the Applications window
// and of the free slot; its control points lift it over the gap between.
constexpr QPointF kFrom{60, 54};
constexpr QPointF kLift{108, 0};
constexpr QPointF kDescent{195, 0};
constexpr QPointF kTo{211, 52};

} // namespace

DockGuideState::DockGuideState(QObject *parent)
    : QObject(parent)
{
    m_landing.setSingleShot(true);
    m_landing.setInterval(landsAfter);
    connect(&m_landing, &QTimer::timeout, this, &DockGuideState::land);
}

void DockGuideState::setStore(RegistryStore *store)
{
    // Setting the same store again does not read its guide anew.
    if (m_store == store)
        return;
    m_store = store;
    m_guide = store ? store->dockGuide() : std::nullopt;
    emit guideChanged();
}

void DockGuideState::setReduceMotion(bool reduce)
{
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged();
}

QString DockGuideState::name() const
{
    return m_guide ? m_guide->project.name : QString();
}

QString DockGuideState::title() const
{
    return name() + QStringLiteral(" is ready for your app menu");
}

QString DockGuideState::explanation() const
{
    return QStringLiteral("Drag it from Applications into the app menu. Clicking it starts ") + name()
        + QStringLiteral(" through Imlet.");
}

QString DockGuideState::accessibleLabel() const
{
    return QStringLiteral("Drag ") + name() + QStringLiteral(" from your Applications folder into the app menu");
}

QString DockGuideState::launcher() const
{
    return m_guide ? m_guide->launcher : QString();
}

QString DockGuideState::iconPath() const
{
    return m_guide ? m_guide->project.iconPath.value_or(QString()) : QString();
}

QString DockGuideState::iconInitial() const
{
    return m_guide ? m_guide->project.initial() : QStringLiteral("?");
}

double DockGuideState::iconHue() const
{
    return m_guide ? m_guide->project.hue() : 0;
}

void DockGuideState::setProgress(double progress)
{
    // Clamping comes before the comparison, so at 1 a further 1.2 changes nothing and emits
    // nothing.
    progress = std::clamp(progress, 0.0, 1.0);
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

QPointF DockGuideState::glidePoint(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const double u = 1 - t;
    // A cubic Bézier curve: at t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, giving (147.5,
    // 13.25), well above both ends.
    return u * u * u * kFrom + 3 * u * u * t * kLift + 3 * u * t * t * kDescent + t * t * t * kTo;
}

bool DockGuideState::begin()
{
    if (m_reduceMotion) {
        // Progress reaches its end before landing, so listeners to landedChanged find the icon in
        // place. The false result says that no timed landing follows.
        setProgress(1);
        land();
        return false;
    }
    m_landing.start();
    return true;
}

void DockGuideState::land()
{
    // Stopping the timer keeps a direct call from being followed by a second landing.
    m_landing.stop();
    if (m_landed)
        return;
    m_landed = true;
    emit landedChanged();
}

void DockGuideState::showInFiles() const
{
    if (!launcher().isEmpty())
        DesktopOpener::shared().revealFile(launcher());
}
