#pragma once

#include "ProcessSandbox.h"
#include "ProjectRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <sys/types.h>

class RegistryStore;

// A process sandbox for tests about who holds which port: real listeners
// started the way a terminal starts them, imlets whose start scripts are
// written as Imlet writes them, and a started store over them. Runs the
// store started are ended, and listeners killed, when the test ends.
class ListenerSandbox : public ProcessSandbox
{
protected:
    void TearDown() override;

    // A Python web server on 127.0.0.1:`port`, working in the folder
    // `folder` of the home (made when missing), leading a process group of
    // its own; its pid once it listens, or -1.
    pid_t listen(int port, const QString &folder);
    // The same for a script of `body` (bash, with $PORT set) in `folder`,
    // which must end up listening on the port.
    pid_t listenWith(const QByteArray &body, int port, const QString &folder);
    // A command imlet in a project folder of its own whose start script is
    // `#!/bin/bash` and `body`; it prefers `port` when given.
    ProjectRecord bashImlet(const QString &name, const QByteArray &body, std::optional<int> port = {});
    RegistryStore &storeWith(const QList<ProjectRecord> &records);
    // The imlet's run is live and listens on `port` alone.
    bool isLiveOn(const QUuid &id, int port) const;

    std::unique_ptr<RegistryStore> store;
};

// A start script that serves the project folder on $PORT.
inline const QByteArray kServeOnPort = "exec python3 -m http.server \"$PORT\" --bind 127.0.0.1\n";
