#pragma once

#include "PhoneShare.h"
#include "RegistryStore.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantList>

// What the "Open on iPhone" popover shows of a phone share, and what its
// buttons do. The share publishes everything; the popover keeps only the
// imlet's other ports (worked out once per appearance), whether the owner
// has waited long, and which waiting cards are expanded.
class PhoneSharePopoverModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString projectID READ projectIDText WRITE setProjectIDText NOTIFY storeChanged)
    // "openWiFi", "problem", "progress", "running", or "none" once the share
    // is gone.
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString wifiTitle READ wifiTitle NOTIFY changed)
    Q_PROPERTY(QString wifiText READ wifiText NOTIFY changed)
    Q_PROPERTY(bool offersWaitForSecured READ offersWaitForSecured NOTIFY changed)
    Q_PROPERTY(QString problemText READ problemText NOTIFY changed)
    // The link's code as a PNG data URI; empty when no code can be made.
    Q_PROPERTY(QString qrSource READ qrSource NOTIFY changed)
    Q_PROPERTY(QString qrLabel READ qrLabel NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QString connectedText READ connectedText NOTIFY changed)
    Q_PROPERTY(bool showsHint READ showsHint NOTIFY changed)
    // {id, phrase, rest, symbol, expanded, details} maps, in waiting order.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QString addressText READ addressText NOTIFY changed)
    Q_PROPERTY(QString portsWarning READ portsWarning NOTIFY changed)
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)

public:
    // How long the owner waits without a phone before the hint shows.
    static constexpr int hintDelayMs = 30000;

    explicit PhoneSharePopoverModel(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QString projectIDText() const { return m_projectID.toString(QUuid::WithoutBraces); }
    void setProjectIDText(const QString &id);
    PhoneShare *share() const { return m_share; }
    // For tests: a shorter wait before the hint.
    void setHintDelay(int ms) { m_hint.setInterval(ms); }

    QString body() const;
    QString wifiTitle() const;
    QString wifiText() const;
    bool offersWaitForSecured() const;
    QString problemText() const;
    QString qrSource() const;
    QString qrLabel() const;
    bool connected() const;
    QString connectedText() const;
    bool showsHint() const;
    QVariantList cards() const;
    QString addressText() const;
    QString portsWarning() const;
    QString footerText() const;
    QList<int> otherPorts() const { return m_otherPorts; }

    // The popover came up: opens (or reuses) the imlet's share, looks at the
    // imlet's other ports once and starts waiting for the hint.
    Q_INVOKABLE void appear();
    // The popover went away: the share stays, only the wait ends.
    Q_INVOKABLE void disappear();
    Q_INVOKABLE void toggleDetails(const QString &deviceID);
    Q_INVOKABLE void allow(const QString &deviceID);
    Q_INVOKABLE void deny(const QString &deviceID);
    Q_INVOKABLE void continueAnyway();
    Q_INVOKABLE void waitForSecured();
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void stopSharing();

signals:
    void storeChanged();
    void changed();

private:
    void setShare(PhoneShare *share);
    std::optional<ProjectRecord> record() const;
    QString imletName() const;

    QPointer<RegistryStore> m_store;
    QUuid m_projectID;
    QPointer<PhoneShare> m_share;
    QMetaObject::Connection m_shareChanged;
    QList<int> m_otherPorts;
    bool m_waitedLong = false;
    QSet<QString> m_expanded;
    QTimer m_hint;
    mutable QString m_qrFor;
    mutable QString m_qr;
};
