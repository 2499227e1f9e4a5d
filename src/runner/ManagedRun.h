#pragma once

#include "OutputDecoder.h"
#include "PrintedAddresses.h"
#include "StopEscalation.h"
#include "TextBuffer.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

// One running start script of one imlet. The script runs on a pseudo-terminal
// of its own, without taking it as its controlling terminal, as the leader of
// a new process group, so that it and everything it starts form one group,
// which the run watches, signals and outlives only through its watchdog. All
// of it lives on the main thread.
class ManagedRun final : public QObject
{
    Q_OBJECT

    Q_PROPERTY(QUuid projectID READ projectID CONSTANT)
    Q_PROPERTY(int processGroup READ processGroup CONSTANT)
    Q_PROPERTY(QUrl logURL READ logURL CONSTANT)
    Q_PROPERTY(QDateTime startedAt READ startedAt CONSTANT)
    Q_PROPERTY(QString output READ output NOTIFY outputChanged)
    Q_PROPERTY(QString fullOutput READ fullOutput NOTIFY fullOutputChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isStopping READ isStopping NOTIFY isStoppingChanged)
    Q_PROPERTY(QVariant exitStatus READ exitStatusValue NOTIFY exitStatusChanged)
    Q_PROPERTY(QUrl detectedURL READ detectedURLValue NOTIFY detectedURLChanged)
    Q_PROPERTY(QList<int> listeningPorts READ listeningPorts NOTIFY listeningPortsChanged)
    Q_PROPERTY(bool isStarting READ isStarting NOTIFY isStartingChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)

public:
    // A system function that failed while starting, with its error number.
    struct RunError {
        QString function;
        int code = 0;
        // "<function> failed: <the system's text for the error>"
        QString description() const;
    };

    struct StartResult {
        std::unique_ptr<ManagedRun> run;
        std::optional<RunError> error;
    };

    // Spawns `script` (itself when it may be executed, else through
    // /bin/bash) in `directory` (when something exists there) with exactly
    // `environment`, and starts watching it. The cleaned output is appended
    // to the existing file at `logURL`; a log that cannot be opened only
    // costs the log.
    static StartResult start(const QUuid &projectID, const QString &script, const QString &directory,
                             const QMap<QString, QString> &environment, const QUrl &logURL);

    ~ManagedRun() override;

    QUuid projectID() const { return m_projectID; }
    pid_t processGroup() const { return m_processGroup; }
    QUrl logURL() const { return m_logURL; }
    QDateTime startedAt() const { return m_startedAt; }
    QString output() const { return m_output.text(); }
    QString fullOutput() const { return m_fullOutput.text(); }
    // `output` without the line the run adds when it ends ("[Process
    // finished.]"), for anything that reads what the script itself said.
    QString outputWithoutClosingLine() const;
    bool isRunning() const { return m_isRunning; }
    bool isStopping() const { return m_isStopping; }
    std::optional<int> exitStatus() const { return m_exitStatus; }
    std::optional<QUrl> detectedURL() const { return m_detectedURL; }
    QList<int> listeningPorts() const { return m_listeningPorts; }
    QDateTime readyDeadline() const { return m_readyDeadline; }
    void setReadyDeadline(const QDateTime &deadline) { m_readyDeadline = deadline; }
    bool stoppedByUser() const { return m_stoppedByUser; }

    const QMap<int, QUrl> &printedURLs() const { return m_addresses.printedURLs(); }
    const QSet<int> &localLinePorts() const { return m_addresses.localLinePorts(); }
    const std::optional<QUrl> &latestPrintedURL() const { return m_addresses.latestPrintedURL(); }

    // Running, not stopping, no port and no address yet, before the ready
    // deadline.
    bool isStarting() const;
    // Ended with a non-zero status without the user asking it to stop.
    bool failed() const;
    // Signal 0 to the group fails for a reason other than permission.
    bool processGroupGone() const;

    // Called on the main thread at every change of state. The callback may
    // release the run: the run touches nothing of itself after calling it.
    void setOnStateChange(std::function<void()> callback) { m_onStateChange = std::move(callback); }

    // The user's stop: SIGTERM to the group, SIGKILL 2 seconds later.
    Q_INVOKABLE void stop();
    // Ends the group before the application quits; blocks for at most 0.3
    // seconds.
    void terminateNow();
    // What the application's last moment stops of this run: nothing once
    // it has ended.
    std::optional<StopEscalation::Stoppable> stoppableNow() const;
    // Writes the text to the terminal while the run runs; drops it otherwise.
    Q_INVOKABLE void send(const QString &text);
    Q_INVOKABLE void clearOutput();

    void handleOutput(QByteArrayView chunk);
    void refreshPorts();
    void updateDetectedURL();
    void trimOutput();

signals:
    void outputChanged();
    void fullOutputChanged();
    void isRunningChanged();
    void isStoppingChanged();
    void exitStatusChanged();
    void detectedURLChanged();
    void listeningPortsChanged();
    void isStartingChanged();
    void failedChanged();

private:
    ManagedRun(const QUuid &projectID, pid_t processGroup, int master, const QUrl &logURL);

    QVariant exitStatusValue() const;
    QUrl detectedURLValue() const { return m_detectedURL.value_or(QUrl()); }

    void startWatching(pid_t pid);
    void startOrphanWatchdog(pid_t processGroup);
    void readAvailable();
    void endReading();
    void handlePiece(const OutputDecoder::Piece &piece);
    void writeLog(const QString &text);
    void childExited();
    void finish();
    void closeLog();
    void stateChanged();

    QUuid m_projectID;
    pid_t m_processGroup = -1;
    QUrl m_logURL;
    QDateTime m_startedAt;
    TextBuffer m_output;
    TextBuffer m_fullOutput;
    bool m_isRunning = true;
    bool m_isStopping = false;
    std::optional<int> m_exitStatus;
    std::optional<QUrl> m_detectedURL;
    QList<int> m_listeningPorts;
    QDateTime m_readyDeadline;
    bool m_wasStarting = true;
    bool m_stoppedByUser = false;
    std::function<void()> m_onStateChange;

    int m_master = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    pid_t m_pid = -1; // the script's holder, until it is reaped
    int m_pidfd = -1;
    QSocketNotifier *m_exitNotifier = nullptr;
    QTimer *m_exitPoll = nullptr; // only where the kernel gives no pidfd
    QTimer *m_groupTimer = nullptr;
    QTimer *m_portTimer = nullptr;
    int m_portTicks = 0;
    int m_log = -1;

    OutputDecoder m_decoder;
    PrintedAddresses m_addresses;
    bool m_cleanPendingReturn = false;
    bool m_fullPendingReturn = false;
    // Where the closing line sits in `output`; -1 while there is none.
    qsizetype m_closingStart = -1;
    qsizetype m_closingLength = 0;
};
