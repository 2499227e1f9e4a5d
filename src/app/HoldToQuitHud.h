#pragma once

#include "HoldToQuit.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QPropertyAnimation;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

// The desktop's form of a hold: the notice as a frameless window that
// takes neither the focus nor clicks, and the windows faded through the
// opacity of their content, since Wayland ignores a window's own opacity.
// The notice is made once, the first time it is needed, and kept.
class HoldToQuitHud : public QObject, public HoldToQuitVisuals
{
    Q_OBJECT

public:
    explicit HoldToQuitHud(QQmlEngine &engine, QObject *parent = nullptr);
    ~HoldToQuitHud() override;

    void begin(QWindow *reference) override;
    void hideNotice() override;
    void fadeBack() override;
    void dismissNotice() override;
    void restoreWindows() override;

    // The notice window; nullptr until a hold has shown it.
    QQuickWindow *notice() const { return m_notice; }

private:
    QQuickWindow *makeNotice();
    void animate(QQuickItem *item, qreal to, int milliseconds, bool easeIn);

    QQmlEngine &m_engine;
    QPointer<QQuickWindow> m_notice;
    QList<QPointer<QQuickItem>> m_faded;
    // Each begin counts; a fade-out of the notice hides it only when no
    // hold began while it ran.
    int m_shows = 0;
};
