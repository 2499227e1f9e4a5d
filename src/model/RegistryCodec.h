#pragma once

#include "ProjectRegistry.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The JSON form of projects.json, shared with the command-line helper and the
// AI-tool skill. Reading is strict about the keys every program relies on and
// lenient about four keys ("sessions", "preferredPort", "reach",
// "reachEdited"): a malformed value there makes the record load without it.
// What a save cannot understand it still writes back: unknown keys of the
// document, of a record and of a session entry, and the lenient values that
// did not read. The launch and legacy session objects keep only their own
// keys.
namespace RegistryCodec {

struct Decoded {
    std::optional<ProjectRegistry> registry;
    // Why the document could not be read: names the record and key.
    QString error;
    explicit operator bool() const { return registry.has_value(); }
};

// Pretty-printed, keys sorted at every level, slashes as they are.
QByteArray encode(const ProjectRegistry &registry);
Decoded decode(const QByteArray &bytes);

QJsonObject encodeRecord(const ProjectRecord &record);
// Reads one record; on failure returns nothing and sets `error`.
std::optional<ProjectRecord> decodeRecord(const QJsonObject &object, QString *error);

QJsonObject encodeSession(const SessionEntry &entry);

}
