#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

// A copy of an imlet running outside Imlet, found by its listening port and
// its working folder.
struct OutsideRun {
    pid_t pid = -1;
    pid_t processGroup = -1;
    int port = 0;
    QString name;
    std::optional<QString> startedFrom;

    QString url() const { return QStringLiteral("http://localhost:%1/").arg(port); }
    bool operator==(const OutsideRun &) const = default;
};
