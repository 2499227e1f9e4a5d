#pragma once

#include "RunState.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// What a view shows of a run state, for the status dot and the labels beside
// it: the state's title, its colour, whether there is a dot at all, and
// whether it pulses. Views hand the state over as the number models give
// (`RunState` in declaration order); a number that is no state shows as
// stopped. The colours and the pulse follow the shared Theme.
class RunStateLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int state READ stateNumber WRITE setStateNumber NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY stateChanged)
    // Whether the imlet runs in this state, starting or stopping included.
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
    Q_PROPERTY(bool pulses READ pulses NOTIFY pulsesChanged)

public:
    explicit RunStateLook(QObject *parent = nullptr);

    static int number(RunState state) { return int(state); }
    bool active() const;
    static RunState fromNumber(int number);

    RunState state() const { return m_state; }
    void setState(RunState state);
    int stateNumber() const { return number(m_state); }
    void setStateNumber(int number);

    QString title() const;
    bool shown() const;
    // Clear for a state without a dot.
    QColor color() const;
    // Starting and stopping pulse, unless the desktop asks for less motion.
    bool pulses() const;

signals:
    void stateChanged();
    void colorChanged();
    void pulsesChanged();

private:
    RunState m_state = RunState::stopped;
};
