#pragma once

#include "ProjectRegistry.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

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

// What the last reads and writes of one registry file learnt, so that the
// next ones redo only what changed: a record's text that was read before is
// not decoded again, and a record that equals one written before is not
// encoded again. A record's meaning depends on its own text alone, so a
// remembered answer is the answer. Give each file its own cache; it holds
// about one copy of the file and its records.
class RecordCache
{
public:
    // Forgets everything; the next read and write start from scratch.
    void clear() { *this = RecordCache(); }

    // The records the last read and write found remembered, and those they
    // had to work out; for the benchmarks and tests that check what is redone.
    struct Counts {
        qsizetype reused = 0;
        qsizetype decoded = 0;
        qsizetype encoded = 0;
    };
    Counts counts() const { return m_counts; }

    // A record object's exact text in a file and what it reads as.
    struct Known {
        QByteArray text;
        ProjectRecord record;
    };
    struct Written {
        ProjectRecord record;
        Known known; // its text, and what that text reads back as
    };

private:
    friend Decoded decode(const QByteArray &bytes, RecordCache *cache);
    friend QByteArray encode(const ProjectRegistry &registry, RecordCache *cache);
    friend struct SequenceMatch;

    // The records of the file last read or written, in the file's order.
    std::vector<Known> m_sequence;
    // Each record last written, by id.
    QHash<QUuid, Written> m_written;
    // The whole file last read or written, and what it reads as.
    QByteArray m_lastBytes;
    std::optional<ProjectRegistry> m_lastRegistry;
    Counts m_counts;
};

// Pretty-printed, keys sorted at every level, slashes as they are.
QByteArray encode(const ProjectRegistry &registry, RecordCache *cache = nullptr);
Decoded decode(const QByteArray &bytes, RecordCache *cache = nullptr);

// One record or session entry as a JSON object. Kept text goes in as Qt
// reads it, which may round numbers; `encode` writes it exactly.
QJsonObject encodeRecord(const ProjectRecord &record);
QJsonObject encodeSession(const SessionEntry &entry);
// Reads one record; on failure returns nothing and sets `error`. With no
// text to take them from, unknown values are kept in the text Qt writes.
std::optional<ProjectRecord> decodeRecord(const QJsonObject &object, QString *error);

}
