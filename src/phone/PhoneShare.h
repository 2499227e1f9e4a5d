#pragma once

#include "PhoneDevice.h"

#include <QList>
#include <QObject>
#include <QSet>

// One open-on-phone share of a running imlet. The relay itself comes with its
// own subsystem; what is here is the admission list the notifier acts on.
class PhoneShare : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QList<PhoneDevice> waiting() const { return m_waiting; }
    QList<PhoneDevice> admitted() const { return m_admitted; }
    bool isDenied(const QString &deviceID) const { return m_denied.contains(deviceID); }

    void ask(const PhoneDevice &device);
    void allow(const QString &deviceID);
    void deny(const QString &deviceID);
    void stop();

signals:
    void changed();
    void stopped();

private:
    QList<PhoneDevice> m_waiting;
    QList<PhoneDevice> m_admitted;
    QSet<QString> m_denied;
};
