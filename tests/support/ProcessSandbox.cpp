/*
 * Runs bash scripts as real processes and records each with its start time, so that TearDown can
 * kill what still runs. After the kills the reaper collects the zombies, and only then is the
 * sandbox taken down.
 */
#include "ProcessSandbox.h"

#include "Spawn.h"
#include "WaitFor.h"

#include "ProcTable.h"
#include "ProcessSignals.h"

#include <QFileInfo>

#include <csignal>

void ProcessSandbox::SetUp()
{
    Sandbox::SetUp();
    reaper.setAwaited([](pid_t) { return false; });
}

void ProcessSandbox::TearDown()
{
    for (const Started &started : m_started) {
        const auto stat = ProcTable::stat(started.pid);
        // A pid can be reused; a different start time means that the number now belongs to another
        // process, which must not be killed.
        if (!stat || stat->startTicks != started.startTicks)
            continue;
        if (started.leadsGroup)
            ProcessSignals::signalGroup(started.pid, SIGKILL);
        else
            ProcessSignals::signalProcess(started.pid, SIGKILL);
    }
    reaper.settle();
    Sandbox::TearDown();
}

pid_t ProcessSandbox::startScript(const QByteArray &body, bool newSession)
{
    const int n = ++m_scripts;
    const QString script = writeFile(QStringLiteral("scripts/script-%1.command").arg(n),
                                     "#!/bin/bash\nN=" + QByteArray::number(n) + "\n" + body, 0700);
    const pid_t pid = spawn({script, home()}, newSession);
    EXPECT_GT(pid, 1) << body.toStdString();
    if (pid <= 1)
        return -1;
    // Recorded before the wait, so a script that never becomes ready is still killed at the end.
    remember(pid, newSession);
    const QString ready = path(QStringLiteral("ready-%1").arg(n));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(ready); })) << body.toStdString();
    return pid;
}

pid_t ProcessSandbox::pidIn(const QString &name)
{
    const QString file = path(name);
    pid_t pid = -1;
    EXPECT_TRUE(waitUntil([&] {
        // A file that is missing or still empty reads as 0, which keeps the wait going.
        pid = readFile(file).trimmed().toInt();
        return pid > 1;
    })) << name.toStdString();
    // Recorded as no group leader, so the end of the test signals this process alone.
    if (pid > 1)
        remember(pid, false);
    return pid;
}

void ProcessSandbox::killAtEnd(pid_t pid)
{
    remember(pid, false);
}

void ProcessSandbox::remember(pid_t pid, bool leadsGroup)
{
    if (const auto stat = ProcTable::stat(pid))
        m_started.push_back({pid, stat->startTicks, leadsGroup});
}
