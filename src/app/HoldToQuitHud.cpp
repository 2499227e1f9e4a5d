/*
 * Shows a hold on screen by changing the opacity of content items. begin() puts up the notice and
 * notes each window it fades in m_faded; fadeBack() or restoreWindows() then takes that list and
 * brings those windows back, so whichever runs first leaves the other nothing to do. The notice
 * goes its own way, through hideNotice() or dismissNotice(), and the next begin() shows the same
 * window again.
 */
#include "HoldToQuitHud.h"

#include "AppWindows.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSurfaceFormat>

#include <utility>

HoldToQuitHud::HoldToQuitHud(QQmlEngine &engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
}

HoldToQuitHud::~HoldToQuitHud()
{
    // The content items belong to their windows and may outlive this object; without this a hold
    // cut short would leave them see-through.
    restoreWindows();
    // component.create() gave the notice no parent, so it is deleted here.
    delete m_notice;
}

QQuickWindow *HoldToQuitHud::makeNotice()
{
    if (m_notice)
        return m_notice;
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Imlet/app/HoldToQuitHud.qml")));
    QObject *object = component.create();
    m_notice = qobject_cast<QQuickWindow *>(object);
    if (!m_notice) {
        qWarning("Imlet: the hold-to-quit notice could not be made: %s", qPrintable(component.errorString()));
        delete object;
        return nullptr;
    }
    // Without an alpha channel the plate's rounded corners come out black.
    QSurfaceFormat format = m_notice->format();
    format.setAlphaBufferSize(8);
    // The format has to be set before the platform window exists, so it is done here, ahead of the
    // first show().
    m_notice->setFormat(format);
    return m_notice;
}

void HoldToQuitHud::animate(QQuickItem *item, qreal to, int milliseconds, bool easeIn)
{
    // One animation per item at a time: a new one starts from where the
    // last one left the item.
    for (QPropertyAnimation *running : item->findChildren<QPropertyAnimation *>(QString(), Qt::FindDirectChildrenOnly))
        delete running;
    // With no start value the animation begins at the current opacity: a window caught at 0.4
    // fades back from 0.4 to 1. As the item's direct child it dies with the item, and the loop
    // above can find it next time.
    auto *animation = new QPropertyAnimation(item, "opacity", item);
    animation->setDuration(milliseconds);
    animation->setEndValue(to);
    animation->setEasingCurve(easeIn ? QEasingCurve::InQuad : QEasingCurve::InOutQuad);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HoldToQuitHud::begin(QWindow *reference)
{
    ++m_shows;
    if (QQuickWindow *notice = makeNotice()) {
        QRect frame;
        if (reference && reference->isVisible())
            frame = reference->frameGeometry();
        else if (QScreen *screen = QGuiApplication::primaryScreen())
            frame = screen->availableGeometry();
        // A positioned popup on Wayland needs the window it belongs to.
        notice->setTransientParent(reference && reference->isVisible() ? reference : nullptr);
        notice->setPosition(frame.center() - QPoint(notice->width() / 2, notice->height() / 2));
        // A fade-out left running from an earlier cancel would pull the opacity down again after
        // it is set to 1.
        for (QPropertyAnimation *running : notice->contentItem()->findChildren<QPropertyAnimation *>())
            delete running;
        notice->contentItem()->setOpacity(1);
        notice->show();
    }

    m_faded.clear();
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        // The notice is a top-level window too and is already visible here, so it has to be left
        // out by name.
        if (!quick || quick == m_notice || !quick->isVisible() || !AppWindows::isNormalWindow(quick))
            continue;
        m_faded << quick->contentItem();
        animate(quick->contentItem(), 0, int(HoldToQuit::holdDuration.count()), true);
    }
}

void HoldToQuitHud::hideNotice()
{
    if (m_notice)
        m_notice->hide();
}

void HoldToQuitHud::fadeBack()
{
    // Taking the list empties it in the same step; a window closed meanwhile has left a null
    // pointer, which is skipped.
    for (const QPointer<QQuickItem> &item : std::exchange(m_faded, {})) {
        if (item)
            animate(item, 1, int(HoldToQuit::fadeBackDuration.count()), false);
    }
}

void HoldToQuitHud::dismissNotice()
{
    if (!m_notice || !m_notice->isVisible())
        return;
    QQuickItem *content = m_notice->contentItem();
    animate(content, 0, int(HoldToQuit::noticeFade.count()), false);
    // animate() has just deleted any older direct child animation, so the one found is the fade
    // started above.
    auto *animation = content->findChild<QPropertyAnimation *>(QString(), Qt::FindDirectChildrenOnly);
    // A fade begun at show 3 finds m_shows at 4 if another hold started, and leaves the notice up.
    const int shows = m_shows;
    QPointer<QQuickWindow> notice = m_notice;
    connect(animation, &QAbstractAnimation::finished, this, [this, shows, notice] {
        if (notice && shows == m_shows && notice->contentItem()->opacity() == 0)
            notice->hide();
    });
}

void HoldToQuitHud::restoreWindows()
{
    for (const QPointer<QQuickItem> &item : std::exchange(m_faded, {})) {
        if (!item)
            continue;
        // A fade still running would overwrite the opacity at its next tick.
        for (QPropertyAnimation *running : item->findChildren<QPropertyAnimation *>(QString(), Qt::FindDirectChildrenOnly))
            delete running;
        item->setOpacity(1);
    }
}
