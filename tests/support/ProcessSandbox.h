#pragma once

#include "OrphanReaper.h"
#include "Sandbox.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>
#include <vector>

// A sandbox for tests about real processes. Scripts run as Imlet writes
// them, under #!/bin/bash, each by default the leader of a process group of
// its own; the test process reaps whatever ends, since nobody else waits for
// these, and an unreaped leader keeps its group present. Whatever was
// started is killed when the test ends.
class ProcessSandbox : public Sandbox
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `body` as a start script and runs it with the home as $1 and a
    // number of its own as $N; returns its pid once the script has touched
    // "$1/ready-$N", or -1. With `newSession` false it runs in the test's
    // own group.
    pid_t startScript(const QByteArray &body, bool newSession = true);
    // The $N of the last script started.
    int lastScript() const { return m_scripts; }
    // The pid a script wrote into the file `name` of the home, once it is there.
    pid_t pidIn(const QString &name);
    // Kills `pid` at the end of the test, unless its number names another
    // process by then.
    void killAtEnd(pid_t pid);

    OrphanReaper reaper;

private:
    struct Started {
        pid_t pid;
        unsigned long long startTicks;
        bool leadsGroup;
    };
    void remember(pid_t pid, bool leadsGroup);

    std::vector<Started> m_started;
    int m_scripts = 0;
};
