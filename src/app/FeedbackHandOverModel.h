#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <optional>

#include "RegistryStore.h"

// What the owner reads before viewers' notes go to the imlet's AI tool: the
// very prompt that "Send" hands over, kept current while the notes change,
// and the one send it allows.
class FeedbackHandOverModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // The imlet's id as its upper-case text.
    Q_PROPERTY(QString imletID READ imletID WRITE setImletID NOTIFY imletIDChanged)
    // The owner chose to continue the imlet's last session.
    Q_PROPERTY(bool resume READ resume WRITE setResume NOTIFY resumeChanged)

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(QString toolName READ toolName NOTIFY changed)
    // Empty when there is nothing to send.
    Q_PROPERTY(QString prompt READ prompt NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool sent READ sent NOTIFY changed)

public:
    explicit FeedbackHandOverModel(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QString imletID() const { return m_imletID; }
    void setImletID(const QString &id);
    bool resume() const { return m_resume; }
    void setResume(bool resume);

    QString title() const;
    QString explanation() const;
    QString toolName() const;
    QString prompt() const { return m_prompt; }
    bool canSend() const { return !m_sent && !m_prompt.isEmpty(); }
    bool sent() const { return m_sent; }

    // Hands the notes over once; later calls, and calls with nothing to
    // send, do nothing. True when this call sent.
    Q_INVOKABLE bool send();
    // Lets the dialog send again when it is shown anew.
    Q_INVOKABLE void reset();

signals:
    void storeChanged();
    void imletIDChanged();
    void resumeChanged();
    void changed();

private:
    std::optional<ProjectRecord> project() const;
    void rebuild();

    QPointer<RegistryStore> m_store;
    QString m_imletID;
    bool m_resume = false;
    QString m_prompt;
    bool m_sent = false;
    QList<QMetaObject::Connection> m_watching;
};
