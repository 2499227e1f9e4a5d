#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>

// Fades a window's content in the first time the window is shown: clear for
// the first frame, then to full opacity. Showing the window again later does
// not fade it again. Works on the content rather than the window's own
// opacity, which not every desktop honours.
class WindowFadeIn : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)

public:
    static constexpr std::chrono::milliseconds duration{220};

    explicit WindowFadeIn(QObject *parent = nullptr);

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);

signals:
    void windowChanged();
    void targetChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fade();

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_target;
    bool m_faded = false;
};
