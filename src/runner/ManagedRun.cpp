/*
 * Starts a script on a pseudo-terminal and follows it until the last process of its group has
 * ended. Event-loop notifiers and timers drive the run: terminal bytes go through the decoder into
 * the log and two output buffers, printed addresses and listening ports together yield the
 * detected URL, and the child's exit leads to finish(), at once or after the group is gone.
 * Signals and the state callback may delete the run, so code that goes on after them checks a
 * QPointer or touches no member. Whatever must still be read or reaped then passes to a LeftBehind
 * object.
 */
#include "ManagedRun.h"

#include "PortScanner.h"
#include "ProcessSignals.h"
#include "PtySpawner.h"
#include "StopEscalation.h"
#include "StopTarget.h"
#include "RunOutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr unsigned short kRows = 40;
constexpr unsigned short kColumns = 120;
constexpr qsizetype kReadSize = 16384;
// One wake-up reads on until the terminal is empty or this much has come,
// then lets the event loop breathe.
constexpr qsizetype kReadBudget = 64 * 1024;
constexpr int kGroupPollMs = 500;
constexpr int kExitPollMs = 100;
constexpr int kKillDelayMs = 2000;
constexpr std::chrono::milliseconds kTerminateGrace{300};
constexpr int kCloseDelayMs = 500;
// isStarting() can hold no longer than this. kGraceMs counts from the same start but only feeds
// the choice of the URL, so either can change without the other.
constexpr qint64 kStartingMs = 5000;
constexpr qint64 kGraceMs = 5000;

// What outlives the object that started it: a terminal whose writers must
// never block on a full buffer, so it is read and thrown away until its last
// writer is gone; and a child that must be reaped (a script's holder, a
// watchdog), or it would stay a zombie.
class LeftBehind : public QObject
{
public:
    // Takes ownership of both descriptors. The application object is the parent, so whatever is
    // still left at its end is deleted with it.
    LeftBehind(int master, int pidfd, pid_t pid)
        : QObject(QCoreApplication::instance())
        , m_master(master)
        , m_pidfd(pidfd)
        , m_pid(pid)
    {
        if (m_master >= 0) {
            m_drain = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
            connect(m_drain, &QSocketNotifier::activated, this, [this] { drain(); });
        }
        // A pidfd becomes readable when its process ends. Without one, a timer asks for the exit
        // instead.
        if (m_pid > 0 && m_pidfd >= 0) {
            m_exit = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
            connect(m_exit, &QSocketNotifier::activated, this, [this] { checkExit(); });
        } else if (m_pid > 0) {
            m_poll = new QTimer(this);
            connect(m_poll, &QTimer::timeout, this, [this] { checkExit(); });
            m_poll->start(kExitPollMs);
        }
        // The child may have ended before the watch was set up; asking once now reaps it without
        // waiting for an event.
        checkExit();
    }

    ~LeftBehind() override
    {
        if (m_master >= 0)
            ::close(m_master);
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

    // Hands the descriptors over; without an event loop to watch them they
    // are only closed.
    static void keep(int master, int pidfd, pid_t pid)
    {
        if (master < 0 && pid <= 0) {
            if (pidfd >= 0)
                ::close(pidfd);
            return;
        }
        if (!QCoreApplication::instance()) {
            if (master >= 0)
                ::close(master);
            if (pidfd >= 0)
                ::close(pidfd);
            return;
        }
        // No one keeps the pointer: the object deletes itself in finishIfDone(), or its parent
        // does.
        new LeftBehind(master, pidfd, pid);
    }

private:
    // Reads until the terminal is empty for now. The loop relies on a non-blocking descriptor, as
    // a blocking one would hold up the event loop here.
    void drain()
    {
        char buffer[kReadSize];
        for (;;) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            break;
        }
        // The notifier goes before the descriptor is closed, so the event loop never watches a
        // closed number or one that has been given out again.
        delete m_drain;
        m_drain = nullptr;
        ::close(m_master);
        m_master = -1;
        finishIfDone();
    }

    void checkExit()
    {
        if (m_pid <= 0)
            return;
        int status = 0;
        // Any other answer ends the watch, even one without a status, since there is then no child
        // left to wait for.
        if (ProcessSignals::reap(m_pid, &status) == ProcessSignals::Reaped::running)
            return;
        m_pid = -1;
        delete m_exit;
        m_exit = nullptr;
        delete m_poll;
        m_poll = nullptr;
        if (m_pidfd >= 0) {
            ::close(m_pidfd);
            m_pidfd = -1;
        }
        finishIfDone();
    }

    void finishIfDone()
    {
        // The terminal and the child end in either order; whichever comes second finds the other's
        // field at -1 and lets the object go.
        if (m_master < 0 && m_pid <= 0)
            deleteLater();
    }

    int m_master = -1;
    int m_pidfd = -1;
    pid_t m_pid = -1;
    QSocketNotifier *m_drain = nullptr;
    QSocketNotifier *m_exit = nullptr;
    QTimer *m_poll = nullptr;
};

}

QString ManagedRun::RunError::description() const
{
    return function + QStringLiteral(" failed: ") + QString::fromLocal8Bit(std::strerror(code));
}

// Returns either an error or a run that is already being watched, never both.
ManagedRun::StartResult ManagedRun::start(const QUuid &projectID, const QString &script, const QString &directory,
                                          const QMap<QString, QString> &environment, const QUrl &logURL)
{
    const QByteArray scriptPath = QFile::encodeName(script);
    QByteArray executable;
    QList<QByteArray> arguments;
    // An executable file is started directly, so its own first line picks the interpreter. Any
    // other is handed to bash as an argument: "/p/dev.sh" becomes "/bin/bash" with the arguments
    // "/bin/bash" and "/p/dev.sh".
    if (::access(scriptPath.constData(), X_OK) == 0) {
        executable = scriptPath;
        arguments = {scriptPath};
    } else {
        executable = QByteArrayLiteral("/bin/bash");
        arguments = {executable, scriptPath};
    }

    QList<QByteArray> entries;
    entries.reserve(environment.size());
    // Each pair becomes one entry of the form the system expects: PORT and 3000 give "PORT=3000".
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        entries.append((it.key() + QLatin1Char('=') + it.value()).toUtf8());

    const QByteArray folder = QFileInfo::exists(directory) ? QFile::encodeName(directory) : QByteArray();

    const PtySpawner::Terminal terminal =
        PtySpawner::spawnOnTerminal(executable, arguments, entries, folder, kRows, kColumns);
    StartResult result;
    if (terminal.failure) {
        result.error = RunError {terminal.failure->function, terminal.failure->error};
        return result;
    }
    // The script leads its own group inside a session its holder leads, so
    // that it can never take the terminal (PtySpawner says why). The group
    // is what the run signals and watches; the holder, our child, ends with
    // the script and brings its exit status.
    result.run.reset(new ManagedRun(projectID, terminal.group, terminal.master, logURL));
    // Two different ids: the holder's pid is what can be reaped, while the watchdog needs the
    // script's group, which the holder is not in.
    result.run->startWatching(terminal.pid);
    result.run->startOrphanWatchdog(terminal.group);
    return result;
}

// The deadline is computed from m_startedAt. Members are initialised in the order of their
// declaration, so m_startedAt must stay declared ahead of m_readyDeadline.
ManagedRun::ManagedRun(const QUuid &projectID, pid_t processGroup, int master, const QUrl &logURL)
    : m_projectID(projectID)
    , m_processGroup(processGroup)
    , m_logURL(logURL)
    , m_startedAt(QDateTime::currentDateTimeUtc())
    , m_readyDeadline(m_startedAt.addMSecs(kStartingMs))
    , m_master(master)
{
    if (logURL.isLocalFile()) {
        const QByteArray path = QFile::encodeName(logURL.toLocalFile());
        // The log file is made by whoever chose it; one that is not there
        // is not made here.
        m_log = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    }
}

ManagedRun::~ManagedRun()
{
    // Releasing a run stops nothing: its script may still be writing and
    // must still be reaped.
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_exitNotifier;
    m_exitNotifier = nullptr;
    // The own notifiers had to go first, as LeftBehind puts new ones on the same descriptors. From
    // here on it owns them, and nothing below may close them.
    LeftBehind::keep(m_master, m_pidfd, m_pid);
    closeLog();
}

QString ManagedRun::outputWithoutClosingLine() const
{
    const QString &text = m_output.text();
    // A negative start means there is no closing line in the text. Otherwise that range alone is
    // cut out, so output that arrived after the closing line stays.
    if (m_closingStart < 0)
        return text;
    return text.left(m_closingStart) + text.mid(m_closingStart + m_closingLength);
}

QVariant ManagedRun::exitStatusValue() const
{
    return m_exitStatus ? QVariant(*m_exitStatus) : QVariant();
}

// Turns false at the first port, the first URL, a stop, the end or the deadline. The deadline
// passes without any event, so refreshPorts() compares and announces the change.
bool ManagedRun::isStarting() const
{
    return m_isRunning && !m_isStopping && m_listeningPorts.isEmpty() && !m_detectedURL
        && QDateTime::currentDateTimeUtc() < m_readyDeadline;
}

// A run the user stopped never counts as failed, whatever its status, and neither does one whose
// status is unknown.
bool ManagedRun::failed() const
{
    return !m_isRunning && !m_stoppedByUser && m_exitStatus && *m_exitStatus != 0;
}

bool ManagedRun::processGroupGone() const
{
    return !ProcessSignals::groupExists(m_processGroup);
}

// Called once, right after construction: until then nothing reads the terminal and m_pid is not
// set.
void ManagedRun::startWatching(pid_t pid)
{
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { readAvailable(); });

    m_pid = pid;
    m_pidfd = PtySpawner::openPidfd(pid);
    if (m_pidfd >= 0) {
        m_exitNotifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
        connect(m_exitNotifier, &QSocketNotifier::activated, this, [this] { childExited(); });
    } else {
        m_exitPoll = new QTimer(this);
        connect(m_exitPoll, &QTimer::timeout, this, [this] { childExited(); });
        m_exitPoll->start(kExitPollMs);
    }

    // Every second for the first 20 seconds, then every 3 seconds.
    m_portTimer = new QTimer(this);
    connect(m_portTimer, &QTimer::timeout, this, [this] {
        // The slower rhythm comes from skipping ticks of the same timer: after tick 20 the ports
        // are read at 21, 24, 27 and so on.
        ++m_portTicks;
        if (m_portTicks <= 20 || m_portTicks % 3 == 0)
            refreshPorts();
    });
    m_portTimer->start(1000);
}

void ManagedRun::startOrphanWatchdog(pid_t processGroup)
{
    // While the application lives, check once a second whether the group
    // still does; once the application is gone, end the group.
    const QByteArray app = QByteArray::number(::getpid());
    const QByteArray group = QByteArray::number(processGroup);
    // With application 100 and group 200 the loop runs "kill -0 100", which only tests for
    // existence, then "kill -0 -200", where the minus names the group. If the group goes first,
    // the shell exits with nothing to do. If the application goes first, the group gets SIGTERM
    // and, three seconds later, SIGKILL.
    const QByteArray script = "while kill -0 " + app + " 2>/dev/null; do kill -0 -" + group
        + " 2>/dev/null || exit 0; sleep 1; done\nkill -TERM -" + group + " 2>/dev/null; sleep 3; kill -KILL -"
        + group + " 2>/dev/null";
    const QByteArray shell = QByteArrayLiteral("/bin/sh");
    const pid_t pid = PtySpawner::spawnDetached(shell, {shell, QByteArrayLiteral("-c"), script},
                                                {QByteArrayLiteral("PATH=/usr/bin:/bin")});
    // The watchdog is a child of this process as well and must be reaped. It has no terminal here,
    // hence the -1.
    if (pid > 0)
        LeftBehind::keep(-1, PtySpawner::openPidfd(pid), pid);
}

void ManagedRun::readAvailable()
{
    if (m_master < 0)
        return;
    QByteArray batch;
    bool ended = false;
    // The budget is tested before each read, so a batch can exceed it by almost one read: at 65535
    // bytes another 16384 may still be added. What is left in the terminal triggers the notifier
    // again.
    while (batch.size() < kReadBudget) {
        const qsizetype before = batch.size();
        batch.resize(before + kReadSize);
        const ssize_t n = ::read(m_master, batch.data() + before, kReadSize);
        // Cuts the batch back to what really arrived; an error, with n at -1, adds nothing.
        batch.resize(before + std::max<ssize_t>(n, 0));
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // EIO: every writer of the terminal is gone.
        ended = true;
        break;
    }
    // handleOutput() emits signals, and a receiver may delete this run.
    QPointer<ManagedRun> alive(this);
    if (!batch.isEmpty())
        handleOutput(batch);
    // The last bytes pass through the decoder before endReading() finishes it; the other way round
    // they would come too late.
    if (alive && ended)
        endReading();
}

// Reached from readAvailable() at the end of the terminal and from the timer in finish(). The
// first call sets m_master to -1, which turns the second into nothing.
void ManagedRun::endReading()
{
    if (m_master < 0)
        return;
    delete m_readNotifier;
    m_readNotifier = nullptr;
    const int master = m_master;
    // Cleared before the last piece is handled, because that emits signals, and a receiver calling
    // send() must find the terminal gone.
    m_master = -1;
    ::close(master);
    handlePiece(m_decoder.finish());
}

void ManagedRun::handleOutput(QByteArrayView chunk)
{
    handlePiece(m_decoder.decode(chunk));
}

void ManagedRun::handlePiece(const OutputDecoder::Piece &piece)
{
    if (piece.isEmpty())
        return;
    // Logged before any signal goes out, so the log has the text even if a receiver then deletes
    // the run.
    writeLog(piece.plain);

    const QList<QUrl> urls = m_addresses.take(piece.plain);
    if (!urls.isEmpty()) {
        // If every address just printed names a port already known to listen, choosing again is
        // enough. Otherwise the ports are read now and not at the next tick. An address without an
        // explicit port has port() at -1 and so leads to a reading.
        const bool allListening = std::all_of(urls.cbegin(), urls.cend(), [this](const QUrl &url) {
            return url.port() >= 0 && m_listeningPorts.contains(url.port());
        });
        QPointer<ManagedRun> alive(this);
        if (allListening)
            updateDetectedURL();
        else
            refreshPorts();
        if (!alive)
            return;
    }

    // The plain and the coloured text each keep their own carry flag between calls, since a piece
    // may end right after a carriage return whose meaning depends on the next character.
    RunOutput::appendWithCarriageReturns(piece.plain, m_output, m_cleanPendingReturn);
    m_fullOutput.append(RunOutput::normalizeLineEnds(piece.coloured, m_fullPendingReturn));
    // Trimmed before the signals, so receivers see bounded text and a closing range that matches
    // it.
    trimOutput();
    emit outputChanged();
    emit fullOutputChanged();
}

void ManagedRun::writeLog(const QString &text)
{
    if (m_log < 0 || text.isEmpty())
        return;
    const QByteArray bytes = text.toUtf8();
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    // write() may take only part of the bytes; the rest is offered again from where it stopped.
    while (left > 0) {
        const ssize_t n = ::write(m_log, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a log that cannot be written costs only the log
        data += n;
        left -= n;
    }
}

void ManagedRun::trimOutput()
{
    const qsizetype cut = m_output.trim(RunOutput::kOutputMaxBytes, RunOutput::kOutputKeepCharacters);
    // Text cut from the front moves the closing line. With it at 100 and 30 long, a cut of 40
    // leaves it at 60; a cut of 110 leaves its last 20 characters at 0; a cut of 130 removes it,
    // and the start becomes -1. The full output has no such range to correct.
    if (cut > 0 && m_closingStart >= 0) {
        if (cut >= m_closingStart + m_closingLength) {
            m_closingStart = -1;
        } else if (cut > m_closingStart) {
            m_closingLength -= cut - m_closingStart;
            m_closingStart = 0;
        } else {
            m_closingStart -= cut;
        }
    }
    m_fullOutput.trim(RunOutput::kFullOutputMaxBytes, RunOutput::kFullOutputKeepCharacters, true);
}

void ManagedRun::refreshPorts()
{
    // After the end the port list stays as last seen; late output can still lead here.
    if (!m_isRunning)
        return;
    const QList<int> ports = PortScanner::ports(m_processGroup);
    if (ports != m_listeningPorts) {
        m_listeningPorts = ports;
        emit listeningPortsChanged();
    }
    QPointer<ManagedRun> alive(this);
    updateDetectedURL();
    if (!alive)
        return;
    const bool starting = isStarting();
    // isStarting() also depends on the time, so the last announced value is kept and only a
    // difference is reported.
    if (starting != m_wasStarting) {
        m_wasStarting = starting;
        emit isStartingChanged();
        stateChanged();
    }
}

void ManagedRun::updateDetectedURL()
{
    const bool afterGrace = m_startedAt.msecsTo(QDateTime::currentDateTimeUtc()) > kGraceMs;
    const std::optional<QUrl> url = RunOutput::chooseURL(m_listeningPorts, m_addresses.printedURLs(),
                                                         m_addresses.latestPrintedURL(), afterGrace,
                                                         m_addresses.localLinePorts());
    // This runs on every port tick; without the comparison each one would emit signals and call
    // the state callback.
    if (url == m_detectedURL)
        return;
    m_detectedURL = url;
    emit detectedURLChanged();
    emit isStartingChanged();
    stateChanged();
}

void ManagedRun::childExited()
{
    if (m_pid <= 0)
        return;
    int status = 0;
    const ProcessSignals::Reaped reaped = ProcessSignals::reap(m_pid, &status);
    if (reaped == ProcessSignals::Reaped::running)
        return;

    // A pidfd stays readable once its process has ended, so the notifier would fire without end if
    // it were kept. The poll timer is dropped for the same reason.
    delete m_exitNotifier;
    m_exitNotifier = nullptr;
    delete m_exitPoll;
    m_exitPoll = nullptr;
    if (m_pidfd >= 0) {
        ::close(m_pidfd);
        m_pidfd = -1;
    }
    // The pid may be given to another process once reaped, so it is forgotten at once; this also
    // ends any further call at the top.
    m_pid = -1;

    // Without a status (someone else reaped the child) the run still ends,
    // just without one.
    if (reaped == ProcessSignals::Reaped::exited) {
        // The low seven bits hold the signal, the next byte above the core flag the exit status.
        // 0x0300 gives 3, and 9 gives 137. A script ended by SIGTERM arrives as 0x8F00, because
        // its holder exits with 143, and so gives 143 as well.
        const int signal = status & 0x7F;
        m_exitStatus = signal != 0 ? 128 + signal : (status >> 8) & 0xFF;
        emit exitStatusChanged();
    }

    if (processGroupGone()) {
        finish();
        return;
    }
    // The script has exited, but something it started still runs: the run
    // lasts until the last process of the group has ended.
    m_groupTimer = new QTimer(this);
    connect(m_groupTimer, &QTimer::timeout, this, [this] {
        if (processGroupGone())
            finish();
    });
    m_groupTimer->start(kGroupPollMs);
}

void ManagedRun::finish()
{
    if (!m_isRunning)
        return;
    // What the group wrote before it ended is read first, so that it comes
    // before the closing line whenever the terminal already holds it.
    if (m_master >= 0) {
        QPointer<ManagedRun> alive(this);
        readAvailable();
        if (!alive)
            return;
    }

    delete m_groupTimer;
    m_groupTimer = nullptr;
    delete m_portTimer;
    m_portTimer = nullptr;

    // Remembered because the flag is cleared before the signals go out, and isStoppingChanged is
    // due only if it was set.
    const bool wasStopping = m_isStopping;
    m_isRunning = false;
    m_isStopping = false;

    // An unknown status counts as 0 here and gives the plain message; the dereference happens only
    // for a status that exists and is not 0.
    const QString message = m_exitStatus.value_or(0) != 0
        ? QStringLiteral("Process exited with status %1.").arg(*m_exitStatus)
        : QStringLiteral("Process finished.");
    const QString closing = QStringLiteral("\n[") + message + QStringLiteral("]\n");
    // Taken before the line is appended, so it is where the line begins. trimOutput() below may
    // move it right away.
    m_closingStart = m_output.size();
    m_closingLength = closing.size();
    m_output.append(closing);
    m_fullOutput.append(closing);
    trimOutput();

    // All fields have their final values by now, so a receiver that asks back sees a run that has
    // ended.
    emit outputChanged();
    emit fullOutputChanged();
    emit isRunningChanged();
    if (wasStopping)
        emit isStoppingChanged();
    emit isStartingChanged();
    emit failedChanged();

    // Output that is still under way gets half a second to arrive.
    QTimer::singleShot(kCloseDelayMs, this, [this] {
        // endReading() may emit the last output, and a receiver may delete the run. If the run is
        // deleted before the timer fires, the call is dropped and the destructor does the closing.
        QPointer<ManagedRun> alive(this);
        endReading();
        if (alive)
            closeLog();
    });
    // Kept last, since the callback may release the run.
    stateChanged();
}

void ManagedRun::closeLog()
{
    if (m_log >= 0) {
        ::close(m_log);
        m_log = -1;
    }
}

void ManagedRun::stateChanged()
{
    // A copy: the callback may release this run, and with it the original.
    if (const std::function<void()> callback = m_onStateChange)
        callback();
}

void ManagedRun::stop()
{
    if (!m_isRunning || m_isStopping)
        return;
    m_isStopping = true;
    m_stoppedByUser = true;
    emit isStoppingChanged();
    emit isStartingChanged();
    // Copied before the callback, which may delete this run; from there on no member is used.
    const pid_t group = m_processGroup;
    stateChanged();
    // Holds only the group, so it goes on when the run is gone.
    auto target = std::make_shared<StopTarget>(StopTarget::ownGroup(group));
    StopEscalation::start([target](int signal) { target->send(signal); }, [target] { return target->isGone(); },
                          {std::chrono::milliseconds(kExitPollMs), std::chrono::milliseconds(kKillDelayMs)});
}

void ManagedRun::terminateNow()
{
    // A run that has ended, or whose group is gone, gives nothing to stop, and the call returns
    // without waiting.
    if (const std::optional<StopEscalation::Stoppable> stoppable = stoppableNow())
        StopEscalation::stopNow({*stoppable}, kTerminateGrace);
}

// The functions returned hold the target and not the run, so they can be used after the run is
// deleted.
std::optional<StopEscalation::Stoppable> ManagedRun::stoppableNow() const
{
    if (!m_isRunning || !ProcessSignals::groupExists(m_processGroup))
        return std::nullopt;
    const auto target = std::make_shared<StopTarget>(StopTarget::ownGroup(m_processGroup));
    return StopEscalation::Stoppable{[target](int signal) { target->send(signal); },
                                     [target] { return target->isGone(); }};
}

void ManagedRun::send(const QString &text)
{
    if (!m_isRunning || m_master < 0 || !m_readNotifier)
        return;
    const QByteArray bytes = text.toUtf8();
    [[maybe_unused]] const ssize_t written = ::write(m_master, bytes.constData(), bytes.size());
}

void ManagedRun::clearOutput()
{
    m_output.clear();
    m_fullOutput.clear();
    // The text this offset pointed into is gone; left as it was, it would make
    // outputWithoutClosingLine() cut a piece out of later output. The length may stay, as it is
    // read only with a start of 0 or more.
    m_closingStart = -1;
    emit outputChanged();
    emit fullOutputChanged();
}
