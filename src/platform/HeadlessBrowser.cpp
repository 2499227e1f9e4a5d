/*
 * Starts a browser process, exchanges NUL-ended JSON messages with it over two socket pairs, and
 * cleans up after it. send() numbers a command, stores its reply under that number and queues the
 * text for writePending(); readAnswers() cuts the incoming bytes into messages, and dispatch()
 * matches each to its reply or emits it as an event. A stop, an exit, a closed channel and the
 * watchdog all lead to end(), which kills the group, clears the state of the run and fails the
 * replies still waiting. start() can then be called again.
 */
#include "HeadlessBrowser.h"

#include "Defaults.h"
#include "ProcessSignals.h"
#include "PtySpawner.h"
#include "SessionSpawn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

// QTemporaryDir deletes its folder when it is destroyed, so the profile lives exactly as long as
// this object.
struct HeadlessBrowser::Folder {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/imlet-browser-XXXXXX")};
};

namespace {

// The browser finds its two channels at fixed numbers, so ours must lie
// above them while the spawn moves them there.
int above(int fd, int lowest)
{
    // The caller holds one descriptor either way: with a lowest of 5, 7 comes back unchanged,
    // while 4 is copied to a free number from 5 up and then closed. When the copy fails the result
    // is -1 and the original is closed too.
    if (fd >= lowest)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, lowest);
    ::close(fd);
    return moved;
}

void closeIfOpen(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

pid_t spawnBrowser(const QString &program, const QStringList &arguments, int commandsFd, int answersFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The actions run in this order. Both sources are 5 or higher, so filling 3 cannot overwrite
    // the source for 4. The copies made by dup2 survive the exec, and everything from 5 up is
    // closed after them.
    posix_spawn_file_actions_adddup2(&actions, commandsFd, 3);
    posix_spawn_file_actions_adddup2(&actions, answersFd, 4);
    posix_spawn_file_actions_addclosefrom_np(&actions, 5);
    // The browser leads a group that one signal ends, with everything it
    // has started.
    const pid_t pid = SessionSpawn::start(program, arguments, actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}

QString HeadlessBrowser::programPath()
{
    const std::optional<QString> chosen = Defaults::shared().stringValue(QStringLiteral("chromiumPath"));
    // A chosen path that is not an absolute, executable file gives an empty result; it does not
    // fall back to the search on PATH.
    if (chosen && !chosen->isEmpty()) {
        const QFileInfo info(*chosen);
        return info.isAbsolute() && info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

QStringList HeadlessBrowser::arguments(const QString &userDataFolder, bool asRoot)
{
    QStringList list{
        QStringLiteral("--headless=new"),
        QStringLiteral("--remote-debugging-pipe"),
        QStringLiteral("--user-data-dir=") + userDataFolder,
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--block-new-web-contents"),
        QStringLiteral("--hide-scrollbars"),
        QStringLiteral("--mute-audio"),
    };
    // Chromium refuses to run its sandbox as root (CI containers); for
    // everyone else the sandbox stays on.
    if (asRoot)
        list << QStringLiteral("--no-sandbox");
    list << QStringLiteral("about:blank");
    return list;
}

HeadlessBrowser::HeadlessBrowser(QString program, QObject *parent)
    : QObject(parent)
    , m_program(std::move(program))
{
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        if (!m_watched.isEmpty())
            end();
    });
}

HeadlessBrowser::~HeadlessBrowser()
{
    // No one is left to tell.
    m_waiting.clear();
    // With both lists empty and signals blocked, end() still kills the group and removes the
    // folder but calls no reply.
    m_watched.clear();
    blockSignals(true);
    end();
}

QString HeadlessBrowser::userDataFolder() const
{
    return m_folder ? m_folder->dir.path() : QString();
}

bool HeadlessBrowser::start()
{
    if (isRunning())
        return true;
    if (m_program.isEmpty())
        return false;
    // Held locally until the browser runs, so each early return below also removes the folder.
    auto folder = std::make_unique<Folder>();
    if (!folder->dir.isValid())
        return false;

    // Sockets, not pipes: a write to a browser that has just died must give
    // an error, not a SIGPIPE that ends Imlet.
    int commands[2];
    int answers[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands) != 0)
        return false;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, answers) != 0) {
        ::close(commands[0]);
        ::close(commands[1]);
        return false;
    }
    int theirCommands = above(commands[1], 5);
    int theirAnswers = above(answers[1], 5);
    const pid_t pid = theirCommands < 0 || theirAnswers < 0
        ? -1
        : spawnBrowser(m_program, arguments(folder->dir.path(), ::geteuid() == 0), theirCommands, theirAnswers);
    // Our copies of the browser's ends must go: while one stayed open here, reading the answers
    // would never report the end of the channel.
    closeIfOpen(theirCommands);
    closeIfOpen(theirAnswers);
    if (pid < 0) {
        ::close(commands[0]);
        ::close(answers[0]);
        return false;
    }

    m_pid = pid;
    m_folder = std::move(folder);
    m_commands = commands[0];
    m_answers = answers[0];
    ::fcntl(m_commands, F_SETFL, ::fcntl(m_commands, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_answers, F_SETFL, ::fcntl(m_answers, F_GETFL) | O_NONBLOCK);
    m_inbox.clear();
    m_outbox.clear();
    m_ending = false;

    m_readable = std::make_unique<QSocketNotifier>(m_answers, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &HeadlessBrowser::readAnswers);
    m_writable = std::make_unique<QSocketNotifier>(m_commands, QSocketNotifier::Write);
    // A socket with free room counts as writable all the time, so this notifier is on only while
    // unsent bytes remain.
    m_writable->setEnabled(false);
    connect(m_writable.get(), &QSocketNotifier::activated, this, &HeadlessBrowser::writePending);
    // A pidfd becomes readable when its process exits. Without one, the end is still noticed when
    // the answers channel closes.
    m_pidfd = PtySpawner::openPidfd(pid);
    if (m_pidfd >= 0) {
        m_exited = std::make_unique<QSocketNotifier>(m_pidfd, QSocketNotifier::Read);
        connect(m_exited.get(), &QSocketNotifier::activated, this, [this] { end(); });
    }
    return true;
}

void HeadlessBrowser::send(const QString &method, const QJsonObject &params, const QString &sessionId, Reply reply,
                           Wait wait)
{
    if (!isRunning()) {
        // The zero timer keeps the promise that a reply is never called inside send().
        if (reply)
            QTimer::singleShot(0, this, [reply = std::move(reply)] { reply(std::nullopt); });
        return;
    }
    const int id = m_nextId++;
    QJsonObject message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}};
    if (!params.isEmpty())
        message.insert(QStringLiteral("params"), params);
    if (!sessionId.isEmpty())
        message.insert(QStringLiteral("sessionId"), sessionId);
    if (reply) {
        m_waiting.insert(id, std::move(reply));
        if (wait == Wait::prompt) {
            // The limit runs from the last sign of life.
            m_watched.insert(id);
            m_watchdog.start(m_answerLimit);
        }
    }
    m_outbox += QJsonDocument(message).toJson(QJsonDocument::Compact);
    m_outbox += '\0';
    writePending();
}

void HeadlessBrowser::writePending()
{
    while (!m_outbox.isEmpty() && m_commands >= 0) {
        const ssize_t written = ::send(m_commands, m_outbox.constData(), size_t(m_outbox.size()), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            // The browser closed its end: it is going, and its exit ends it here.
            m_outbox.clear();
            // Put off to the event loop because this can run inside send(), and end() calls the
            // waiting replies directly.
            QTimer::singleShot(0, this, [this] { end(); });
            return;
        }
        // The socket may take only part of the text; the rest stays at the front for the next
        // round.
        m_outbox.remove(0, written);
    }
    if (m_writable)
        m_writable->setEnabled(!m_outbox.isEmpty());
}

void HeadlessBrowser::readAnswers()
{
    char chunk[65536];
    bool closed = false;
    for (;;) {
        const ssize_t got = ::read(m_answers, chunk, sizeof chunk);
        if (got > 0) {
            m_inbox.append(chunk, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // A closed channel is only noted here. The complete messages already read are handed on
        // first, so answers sent just before the exit still arrive.
        closed = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    // A reply may stop or even replace the browser: each message is handed on
    // only while this run of it still stands.
    QPointer<HeadlessBrowser> self(this);
    const pid_t run = m_pid;
    qsizetype end = 0;
    // Bytes after the last NUL are an unfinished message and stay in the inbox until a later read
    // completes it.
    while ((end = m_inbox.indexOf('\0')) >= 0) {
        const QByteArray message = m_inbox.left(end);
        m_inbox.remove(0, end + 1);
        dispatch(message);
        if (!self || m_pid != run)
            return;
    }
    if (closed)
        this->end();
}

void HeadlessBrowser::dispatch(const QByteArray &message)
{
    const QJsonObject object = QJsonDocument::fromJson(message).object();
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (id.isDouble()) {
        // The reply is taken out before it is called, so it can send new commands freely. A number
        // nobody waits for gives an empty reply and is dropped.
        Reply reply = m_waiting.take(id.toInt());
        m_watched.remove(id.toInt());
        armWatchdog();
        if (!reply)
            return;
        if (object.contains(QStringLiteral("error")) || !object.value(QStringLiteral("result")).isObject())
            reply(std::nullopt);
        else
            reply(object.value(QStringLiteral("result")).toObject());
        return;
    }
    const QString method = object.value(QStringLiteral("method")).toString();
    if (!method.isEmpty())
        emit event(method, object.value(QStringLiteral("params")).toObject(),
                   object.value(QStringLiteral("sessionId")).toString());
}

void HeadlessBrowser::armWatchdog()
{
    // Each answer restarts the limit for the commands still watched. With ten seconds, commands
    // sent at 0 and 4 and the first answered at 9, the second has until 19.
    if (m_watched.isEmpty())
        m_watchdog.stop();
    else
        m_watchdog.start(m_answerLimit);
}

void HeadlessBrowser::stop()
{
    end();
}

void HeadlessBrowser::end()
{
    if (!isRunning() || m_ending)
        return;
    // Keeps a reply that calls stop() from entering here again.
    m_ending = true;
    m_watchdog.stop();
    m_readable.reset();
    m_writable.reset();
    m_exited.reset();
    closeIfOpen(m_pidfd);
    closeIfOpen(m_commands);
    closeIfOpen(m_answers);
    // The renderers and helpers share the browser's group: one signal ends
    // them all, whether the browser died, hung or is simply done.
    ProcessSignals::signalGroup(m_pid, SIGKILL);
    // The browser is reaped after the signal, since until then its process id, and so the group's,
    // cannot pass to another process.
    int status = 0;
    ProcessSignals::reapWhenEnded(m_pid, &status);
    m_pid = -1;
    // Removed only after the browser has been waited for, as a live one could still write to its
    // profile.
    m_folder.reset();
    m_inbox.clear();
    m_outbox.clear();

    m_watched.clear();
    // Moved out first, so a reply that calls send() does not change the table being walked.
    const QHash<int, Reply> waiting = std::exchange(m_waiting, {});
    QPointer<HeadlessBrowser> self(this);
    for (const Reply &reply : waiting) {
        reply(std::nullopt);
        if (!self)
            return;
    }
    m_ending = false;
    emit ended();
}
