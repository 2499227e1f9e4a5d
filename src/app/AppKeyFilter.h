#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;

// Sees every key of every window before the window does, as the one filter
// of the application, so the keys that act on the whole application are
// decided in one place and in one order: Ctrl+W in the main window hides the
// application instead of closing the window; then, while a shortcut is being
// recorded, every other key press goes to the recorder and nowhere else.
class AppKeyFilter : public QObject
{
    Q_OBJECT

public:
    explicit AppKeyFilter(QObject *parent = nullptr);

    // Installs the filter on the application.
    void install();

    // Whether a key press asks to hide the application.
    static bool isHideKey(const QKeyEvent &event);

    // Hands every key press of the application to `grab` until released,
    // and keeps each one from every window, menu and shortcut meanwhile. One
    // owner at a time: a new one replaces the last. Releasing is ignored
    // unless `owner` holds the grab.
    static void setKeyGrabber(QObject *owner, std::function<void(const QKeyEvent &)> grab);
    static void releaseKeyGrabber(const QObject *owner);
    static bool isGrabbing();

signals:
    void hideRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct KeyGrab
    {
        QPointer<QObject> owner;
        std::function<void(const QKeyEvent &)> grab;
    };
    static KeyGrab &keyGrab();
};
