#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

class QSocketNotifier;

// One headless Chromium, driven over its DevTools pipe: commands go in on the
// browser's descriptor 3, answers and events come out on its descriptor 4,
// each message one JSON text followed by a NUL byte. No debugging port is
// opened, so no other program on this computer can reach the browser.
//
// The browser runs in a session and process group of its own, with a private
// profile folder that is removed when it ends. Pages run outside code, so a
// browser that dies, or stops answering while a command waits, is killed as
// a whole group; every command still waiting then gets nothing. Used on the
// main thread only.
class HeadlessBrowser : public QObject
{
    Q_OBJECT

public:
    // The program to start: the "chromiumPath" setting when it is set, else
    // "chromium" found on PATH; empty when there is none.
    static QString programPath();

    // The arguments the browser is started with, the profile folder given.
    static QStringList arguments(const QString &userDataFolder, bool asRoot);

    explicit HeadlessBrowser(QString program, QObject *parent = nullptr);
    ~HeadlessBrowser() override;

    // Starts the browser unless it runs. False when it cannot be started; it
    // reports nothing further then.
    bool start();
    bool isRunning() const { return m_pid > 0; }

    // The process group the browser leads, while it runs.
    pid_t processGroup() const { return m_pid; }
    QString userDataFolder() const;

    // How long a command may wait for its answer before the browser counts
    // as hung. Ten seconds unless a test needs less.
    void setAnswerLimit(std::chrono::milliseconds limit) { m_answerLimit = limit; }

    // The answer's "result", or nothing for an error answer or when the
    // browser ended first. Called later, never inside send().
    using Reply = std::function<void(std::optional<QJsonObject> result)>;

    // How an answer is waited for. Most commands are answered at once, and
    // one that is not shows a hung browser; a navigation is answered only
    // when the page's server answers, however long that takes.
    enum class Wait { prompt, onPage };

    // Sends a command to the browser itself (no session) or to the target
    // attached as `sessionId`. Without a running browser the reply gets
    // nothing.
    void send(const QString &method, const QJsonObject &params = {}, const QString &sessionId = {},
              Reply reply = {}, Wait wait = Wait::prompt);

    // Kills the browser's group, waits for the browser and removes its
    // profile folder. Waiting replies get nothing; ended() follows.
    void stop();

signals:
    // An event: its method, its params and the session it came from (empty
    // for the browser's own).
    void event(const QString &method, const QJsonObject &params, const QString &sessionId);
    // The browser has gone, whether stopped, dead or killed for hanging.
    void ended();

private:
    void readAnswers();
    void writePending();
    void dispatch(const QByteArray &message);
    void armWatchdog();
    void end();

    QString m_program;
    pid_t m_pid = -1;
    int m_commands = -1;
    int m_answers = -1;
    int m_pidfd = -1;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    std::unique_ptr<QSocketNotifier> m_exited;
    struct Folder;
    std::unique_ptr<Folder> m_folder;
    QByteArray m_inbox;
    QByteArray m_outbox;
    int m_nextId = 1;
    QHash<int, Reply> m_waiting;
    QSet<int> m_watched;
    QTimer m_watchdog;
    std::chrono::milliseconds m_answerLimit{10000};
    bool m_ending = false;
};
