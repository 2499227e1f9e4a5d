/*
 * Starts real port listeners and a registry store whose imlets may compete with them for a port.
 * Listeners are scripts run through the process sandbox, which remembers and kills them, while
 * runs belong to the store and are ended through it first.
 */
#include "ListenerSandbox.h"

#include "WaitFor.h"

#include "ManagedRun.h"
#include "PortScanner.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "StartedStore.h"

#include <QDir>

void ListenerSandbox::TearDown()
{
    if (store)
        store->terminateAllRuns();
    store.reset();
    ProcessSandbox::TearDown();
}

pid_t ListenerSandbox::listen(int port, const QString &folder)
{
    // With exec the server takes over bash's process, so the pid returned is the one holding the
    // port.
    return listenWith("exec python3 -m http.server \"$PORT\" --bind 127.0.0.1 >/dev/null 2>&1\n", port, folder);
}

pid_t ListenerSandbox::listenWith(const QByteArray &body, int port, const QString &folder)
{
    QDir().mkpath(path(folder));
    // The ready file is touched before the body runs, so it proves only that the folder was
    // entered; the wait on the port below covers the rest.
    const pid_t pid = startScript("cd \"$1/" + folder.toUtf8() + "\" || exit 1\nexport PORT=" +
                                  QByteArray::number(port) + "\ntouch \"$1/ready-$N\"\n" + body);
    if (pid < 1)
        return -1;
    EXPECT_TRUE(waitUntil([&] { return PortScanner::holder(port).has_value(); })) << body.toStdString();
    return pid;
}

ProjectRecord ListenerSandbox::bashImlet(const QString &name, const QByteArray &body, std::optional<int> port)
{
    const QString folder = QStringLiteral("projects/") + name;
    QDir().mkpath(path(folder));
    const QString script =
        writeFile(folder + QStringLiteral("/Start ") + name + QStringLiteral(".command"), "#!/bin/bash\n" + body, 0700);
    ProjectRecord record(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"), path(folder),
                         LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false, timestampNow(),
                         timestampNow());
    if (port)
        record.preferredPort = *port;
    return record;
}

RegistryStore &ListenerSandbox::storeWith(const QList<ProjectRecord> &records)
{
    writeRegistry(records);
    store = startedStore(registryPath());
    return *store;
}

bool ListenerSandbox::isLiveOn(const QUuid &id, int port) const
{
    const ManagedRun *run = store->run(id);
    // Compares the whole list: a run listening on 4001 and 4002 is not live on 4001 alone.
    return run && store->runState(id) == RunState::live && run->listeningPorts() == QList<int>{port};
}
