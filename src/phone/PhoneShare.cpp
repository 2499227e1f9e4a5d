#include "PhoneShare.h"

void PhoneShare::ask(const PhoneDevice &device)
{
    m_waiting.append(device);
    emit changed();
}

void PhoneShare::allow(const QString &deviceID)
{
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting[i].id == deviceID) {
            m_admitted.append(m_waiting.takeAt(i));
            emit changed();
            return;
        }
    }
}

void PhoneShare::deny(const QString &deviceID)
{
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting[i].id == deviceID) {
            m_waiting.removeAt(i);
            m_denied.insert(deviceID);
            emit changed();
            return;
        }
    }
}

void PhoneShare::stop()
{
    emit stopped();
}
