#pragma once

#include <QString>
#include <QUuid>

#include <functional>

// The pending question in which terminal a session action runs: the answer
// goes to `go`.
struct TerminalQuestion {
    QUuid id;
    std::function<void(const QString &terminal)> go;
};
