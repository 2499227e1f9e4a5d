#include "CommitDistance.h"

#include "ProcessSignals.h"

#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

// One measurement: the git commands in turn, each in a process group of its
// own so that the limit ends whatever git started as well. It belongs to the
// caller's context object, so a caller that goes takes its git with it.
class DistanceQuery : public QObject
{
public:
    DistanceQuery(const QString &folder, const QString &commit, std::chrono::milliseconds limit,
                  std::function<void(std::optional<CommitDistance>)> done, QObject *context)
        : QObject(context), m_folder(folder), m_commit(commit), m_done(std::move(done))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(limit);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            endGroup();
        });
    }

    ~DistanceQuery() override
    {
        m_timer.stop();
        if (!m_process)
            return;
        // Reaping git below delivers its end; a query going away must not
        // take that as the cue for its next step.
        m_process->disconnect(this);
        endGroup();
        // Killed, git is gone at once; reaping it here leaves no zombie.
        m_process->waitForFinished(5000);
    }

    void begin() { step(); }

private:
    QStringList argumentsOfStep() const
    {
        switch (m_step) {
        case 0:
            return {QStringLiteral("rev-parse"), QStringLiteral("--git-dir")};
        case 1:
            return {QStringLiteral("cat-file"), QStringLiteral("-e"), m_commit + QStringLiteral("^{commit}")};
        case 2:
            return {QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), m_commit, QStringLiteral("HEAD")};
        default:
            return {QStringLiteral("rev-list"), QStringLiteral("--count"), m_commit + QStringLiteral("..HEAD")};
        }
    }

    void step() { runGit(argumentsOfStep()); }

    // Starts git with `gitArguments` in the folder; stepEnded() gets what
    // came of it.
    void runGit(const QStringList &gitArguments)
    {
        m_process = new QProcess(this);
        // The repository's own settings may name a file-system monitor to
        // start; a look in the background has no business starting daemons.
        QStringList arguments{QStringLiteral("git"), QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"),
                              QStringLiteral("-C"), m_folder};
        arguments << gitArguments;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
        environment.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
        m_process->setProcessEnvironment(environment);
        m_process->setStandardInputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(QProcess::nullDevice());
        m_process->setChildProcessModifier([] { ::setsid(); });
        connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                stepEnded(std::nullopt, true);
        });
        connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            if (m_timedOut || status != QProcess::NormalExit) {
                stepEnded(std::nullopt, true);
                return;
            }
            if (code != 0) {
                stepEnded(std::nullopt, false);
                return;
            }
            stepEnded(QString::fromUtf8(m_process->readAllStandardOutput()).trimmed(), false);
        });
        m_timedOut = false;
        m_timer.start();
        m_process->start(QStringLiteral("/usr/bin/env"), arguments, QIODevice::ReadOnly);
    }

    // `output` is git's answer; nothing for a command that failed. A git
    // that could not run, was killed or outlived the limit tells nothing of
    // the commit, so the whole answer is nothing then.
    void stepEnded(const std::optional<QString> &output, bool gitUnusable)
    {
        m_timer.stop();
        if (m_process) {
            m_process->disconnect(this);
            m_process->deleteLater();
            m_process = nullptr;
        }
        if (gitUnusable)
            return finish(std::nullopt);
        switch (m_step) {
        case 0:
            if (!output)
                return finish(std::nullopt);
            break;
        case 1:
            if (!output)
                return finish(CommitDistance::missing());
            break;
        case 2:
            if (!output)
                return finish(CommitDistance::otherBranch());
            break;
        default: {
            bool isNumber = false;
            const int count = output ? output->toInt(&isNumber, 10) : 0;
            return finish(isNumber && count > 0 ? CommitDistance::commitsSince(count) : CommitDistance::upToDate());
        }
        }
        ++m_step;
        step();
    }

    void finish(const std::optional<CommitDistance> &answer)
    {
        // Called back from the event loop, not from inside a process's signal:
        // the caller may well delete its context, and this with it, there.
        if (m_done)
            QMetaObject::invokeMethod(parent(), [done = std::move(m_done), answer] { done(answer); },
                                      Qt::QueuedConnection);
        m_done = nullptr;
        deleteLater();
    }

    void endGroup()
    {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return;
        // Git leads a group of its own, numbered as its process. Just
        // started, it may not have made the group yet: end git itself too.
        const pid_t git = static_cast<pid_t>(m_process->processId());
        ProcessSignals::signalGroup(git, SIGKILL);
        ProcessSignals::signalProcess(git, SIGKILL);
    }

    QString m_folder;
    QString m_commit;
    std::function<void(std::optional<CommitDistance>)> m_done;
    QPointer<QProcess> m_process;
    QTimer m_timer;
    int m_step = 0;
    bool m_timedOut = false;
};

}

std::optional<QString> CommitDistance::usableCommit(const std::optional<QString> &stored)
{
    static const QRegularExpression hex(QStringLiteral("\\A[0-9a-fA-F]{4,64}\\z"));
    if (!stored || !hex.match(*stored).hasMatch())
        return std::nullopt;
    return stored;
}

void CommitDistance::measure(const QString &folder, const std::optional<QString> &commit, QObject *context,
                             std::function<void(std::optional<CommitDistance>)> done,
                             std::chrono::milliseconds limit)
{
    if (!context)
        return;
    const std::optional<QString> usable = usableCommit(commit);
    if (!usable) {
        QTimer::singleShot(0, context, [done = std::move(done)] {
            if (done)
                done(std::nullopt);
        });
        return;
    }
    auto *query = new DistanceQuery(folder, *usable, limit, std::move(done), context);
    query->begin();
}
