#pragma once

#include "PortRowsModel.h"
#include "PortScanner.h"
#include "WatchTimer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "RegistryStore.h"

// The Ports page: every TCP port something on this computer listens on, in
// two sections (ports of imlets Imlet runs, and the rest), with the page's
// actions. While the page is active it scans every 3 seconds, off the main
// thread; scans may overlap, and a result that began before the last one
// applied is dropped, so the page never steps back to an older picture.
//
// Which section a port belongs to follows the store at once: a run that
// starts or ends moves its ports before the next scan.
class PortsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // Scans now and every 3 seconds while true: while the page is on screen.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(PortRowsModel *imletPorts READ imletPorts CONSTANT)
    Q_PROPERTY(PortRowsModel *otherPorts READ otherPorts CONSTANT)
    // The quit confirmation, open while a target is set.
    Q_PROPERTY(bool hasQuitTarget READ hasQuitTarget NOTIFY quitTargetChanged)
    Q_PROPERTY(QString quitTitle READ quitTitle NOTIFY quitTargetChanged)
    Q_PROPERTY(QString quitMessage READ quitMessage NOTIFY quitTargetChanged)

public:
    static constexpr std::chrono::milliseconds refreshInterval{3000};
    static constexpr std::chrono::milliseconds rescanAfterQuit{600};

    // One listener as a scan found it, with its process's start ticks.
    struct Scanned {
        PortScanner::Listener listener;
        std::optional<unsigned long long> startTicks;

        bool operator==(const Scanned &) const = default;
    };
    // Runs on a worker thread.
    using Scan = std::function<QList<Scanned>()>;
    // Every listener, each with the start ticks of its process read right
    // after it was found.
    static QList<Scanned> scanListeners();

    explicit PortsModel(QObject *parent = nullptr);
    ~PortsModel() override;

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool loaded() const { return m_loaded; }
    PortRowsModel *imletPorts() const { return m_imletPorts; }
    PortRowsModel *otherPorts() const { return m_otherPorts; }

    // Tests put in their own scan, timers and reading of start ticks.
    void setScan(Scan scan);
    void setTimerMaker(WatchTimerMaker maker);
    std::function<std::optional<unsigned long long>(pid_t)> startTicksOf;

    // Starts one scan; its result is applied when it arrives, unless a scan
    // begun later was applied first.
    Q_INVOKABLE void refresh();

    // The row actions, by the listener's id ("<port>-<pid>"); an id no row
    // has (any more) does nothing.
    Q_INVOKABLE void open(const QString &id);
    Q_INVOKABLE void copyAddress(const QString &id);
    // Asks the main window to add the folder of a foreign listener as an imlet.
    Q_INVOKABLE void add(const QString &id);
    // Stops the run of the imlet whose port it is.
    Q_INVOKABLE void stop(const QString &id);
    // Opens the confirmation for quitting a foreign listener's process.
    Q_INVOKABLE void askQuit(const QString &id);
    // SIGTERM to the one process named, and a scan 0.6 seconds later. The
    // process is signalled only while its pid still names the process the
    // scan saw; a number since given to another process is left alone.
    Q_INVOKABLE void confirmQuit();
    Q_INVOKABLE void cancelQuit();

    bool hasQuitTarget() const { return m_quitTarget.has_value(); }
    QString quitTitle() const;
    QString quitMessage() const;

signals:
    void storeChanged();
    void activeChanged();
    void loadedChanged();
    void quitTargetChanged();
    // A scan's result came back: shown, or dropped as older than the one shown.
    void scanFinished(bool applied);

private:
    std::optional<PortRowsModel::Row> findRow(const QString &id) const;
    std::optional<ProjectRecord> imlet(const PortScanner::Listener &listener) const;
    void apply(quint64 scan, const QList<Scanned> &found);
    // Sorts the last scan's listeners into the sections as the store stands.
    void split();

    QPointer<RegistryStore> m_store;
    QList<QMetaObject::Connection> m_storeConnections;
    PortRowsModel *m_imletPorts;
    PortRowsModel *m_otherPorts;
    QList<Scanned> m_listeners;
    bool m_active = false;
    bool m_loaded = false;
    quint64 m_scansStarted = 0;
    quint64 m_scanApplied = 0;
    Scan m_scan;
    WatchTimerMaker m_timerMaker;
    std::unique_ptr<WatchTimer> m_refreshTimer;
    std::unique_ptr<WatchTimer> m_quitRescan;
    std::optional<PortRowsModel::Row> m_quitTarget;
};
