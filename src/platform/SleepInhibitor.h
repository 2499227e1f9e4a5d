#pragma once

#include <QObject>

// Keeps the computer from suspending when it has been idle for a while; the
// screen may still blank and lock. Taking the inhibitor goes through desktop
// services that answer later, so hold() only asks, and heldChanged tells
// when the inhibitor has come or gone.
class SleepInhibitor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Asks for the inhibitor unless it is held or already on its way. After
    // a refusal the next call asks again.
    virtual void hold() = 0;
    // Gives the inhibitor up; one still on its way is given up when it comes.
    virtual void release() = 0;
    virtual bool isHeld() const = 0;

signals:
    void heldChanged();
};
