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
// What a save cannot understand it still writes back, as the very text it
// read: unknown keys of the document, of a record, of its launch and legacy
// session objects and of a session entry, and the lenient values that did
// not read. Known keys are written in the codec's own form.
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

// One record or session entry as a JSON object. Kept text goes in as Qt
// reads it, which may round numbers; `encode` writes it exactly.
QJsonObject encodeRecord(const ProjectRecord &record);
QJsonObject encodeSession(const SessionEntry &entry);
// Reads one record; on failure returns nothing and sets `error`. With no
// text to take them from, unknown values are kept in the text Qt writes.
std::optional<ProjectRecord> decodeRecord(const QJsonObject &object, QString *error);

}
