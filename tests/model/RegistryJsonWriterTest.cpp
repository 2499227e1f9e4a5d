/*
 * Builds registries that hold awkward JSON cases and encodes each by two routes: qtWritten, which
 * assembles Qt objects and prints them, and RegistryCodec::encode, with and without a record
 * cache. The results are compared byte for byte, so indentation, key order, escaping and number
 * format all count. Kept text that Qt would parse and reformat can't be compared that way, so the
 * last test drives RegistryJsonWriter directly and spells out the expected bytes.
 */
#include "RegistryCodec.h"
#include "RegistryJsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <vector>

// The registry has always been written by QJsonDocument's indented form; the
// writer that replaced it must give the very same bytes, or every program
// that diffs, syncs or backs up the file sees a change that is none. Qt's
// writer is the oracle.

namespace {

const QString kStamp = QStringLiteral("2025-03-14T09:26:53.589Z");

// The file as QJsonDocument writes the same registry.
QByteArray qtWritten(const ProjectRegistry &registry)
{
    QJsonArray projects;
    for (const ProjectRecord &record : registry.projects)
        projects.append(RegistryCodec::encodeRecord(record));
    // QJsonObject sorts its keys, so the order of insertion doesn't matter. The contains check
    // below keeps an unknown key from overwriting projects or version.
    QJsonObject top{{"projects", projects}, {"version", registry.version}};
    for (const QString &key : registry.unknownKeys.keys()) {
        if (!top.contains(key))
            top.insert(key, registry.unknownKeys.value(key));
    }
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

ProjectRecord recordNamed(const QString &name)
{
    return ProjectRecord(QUuid::fromString(QStringLiteral("3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60")), name,
                         QStringLiteral("Counts things."), QStringLiteral("Codex"), QStringLiteral("~/tally"),
                         LaunchAction{LaunchKind::command, QStringLiteral("~/tally/Start tally.command")},
                         std::nullopt, std::nullopt, false, kStamp, kStamp);
}

ProjectRecord fullRecord()
{
    ProjectRecord record = recordNamed(QStringLiteral("Tally"));
    record.session = SessionReference{SessionProvider::codex, QStringLiteral("A1"), SessionLaunchKind::url,
                                      QStringLiteral("codex://threads/A1"), {}};
    record.iconPath = QStringLiteral("/icons/a/b.png");
    record.isFavorite = true;
    record.lastOpenedAt = kStamp;
    SessionEntry entry;
    entry.id = QStringLiteral("S1");
    entry.provider = QStringLiteral("claude");
    entry.sessionID = QStringLiteral("S1");
    entry.link = QStringLiteral("https://claude.ai/chat/1");
    entry.cwd = QStringLiteral("/home/ana/tally");
    entry.app = QStringLiteral("CLI");
    entry.addedAt = entry.updatedAt = kStamp;
    entry.summary = QStringLiteral("Added the counter.");
    entry.note = QStringLiteral("n");
    entry.branch = QStringLiteral("main");
    entry.commit = QStringLiteral("4f2a9c1");
    entry.dirty = true;
    record.sessions = QList<SessionEntry>{entry, entry};
    record.autoAddSessions = false;
    // The smallest qint64. Its magnitude, 9223372036854775808, doesn't fit a signed long long
    // literal, hence the subtraction.
    record.preferredPort = -9223372036854775807LL - 1;
    record.reach = QStringList{QStringLiteral("api-key"), QStringLiteral("telemetry")};
    record.reachEdited = false;
    return record;
}

struct Row {
    const char *name;
    ProjectRegistry registry;
};

ProjectRegistry of(std::initializer_list<ProjectRecord> records, qint64 version = 1)
{
    ProjectRegistry registry;
    registry.version = version;
    registry.projects = records;
    return registry;
}

TEST(RegistryJsonWriter, WritesTheBytesQtWrites)
{
    ProjectRecord kept = fullRecord();
    // Scalars, whose kept text is the text Qt writes for them; kept objects
    // and arrays go in as they are (below).
    kept.unreadJson.insert(QStringLiteral("color"), R"("teal")");
    // Kept values are JSON text, which is why strings carry their own quotes. The key aaa sorts to
    // the front and zzz to the end, so kept members must be merged among the fields, not appended.
    kept.unreadJson.insert(QStringLiteral("aaa"), "12");
    kept.unreadJson.insert(QStringLiteral("zzz"), "null");
    kept.unreadJson.insert(QStringLiteral("m\u00e9tier"), "true");
    kept.launch.unknownKeys.insert(QStringLiteral("args"), R"("--quiet")");
    kept.sessions->first().unknownKeys.insert(QStringLiteral("model"), R"("opus")");
    ProjectRecord shadowed = recordNamed(QStringLiteral("shadow"));
    // Field and kept text both claim preferredPort: the number 4000 must be written, not the
    // string "3000".
    shadowed.preferredPort = 4000;
    shadowed.unreadJson.insert(QStringLiteral("preferredPort"), R"("3000")");
    shadowed.unreadJson.insert(QStringLiteral("reach"), R"("api-key")");
    ProjectRegistry withTop = of({recordNamed(QStringLiteral("a"))}, 7);
    // Sorted, the top level reads aardvark, projects, version, writtenBy, so kept keys fall on
    // both sides of the known ones.
    withTop.unknownKeys.insert(QStringLiteral("writtenBy"), R"("imlet-cli 0.4")");
    withTop.unknownKeys.insert(QStringLiteral("aardvark"), "1");
    ProjectRecord empties = recordNamed(QString());
    empties.sessions = QList<SessionEntry>{};
    empties.reach = QStringList{};

    // The version 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so
    // it shows whether integers stay exact. In the surrogate row a high half meets x, then a low
    // half precedes a high one, so no two form a pair.
    const std::vector<Row> rows = {
        {"empty registry", ProjectRegistry::empty()},
        {"minimal record", of({recordNamed(QStringLiteral("tally"))})},
        {"every field", of({fullRecord(), recordNamed(QStringLiteral("second"))}, 9007199254740993LL)},
        {"control characters and escapes",
         of({recordNamed(QStringLiteral("a\"b\\c/d\te\nf\rg\bh\fi") + QChar(0x01) + QChar(0x1f) + QChar(0x7f))})},
        {"characters beyond ASCII", of({recordNamed(QStringLiteral("caf\u00e9 \u2028 \uffff \U0001F600 \u0800"))})},
        {"lone surrogates", of({recordNamed(QString(QChar(0xD800)) + 'x' + QChar(0xDC00) + QChar(0xDBFF))})},
        {"empty but present lists and an empty name", of({empties})},
        {"kept members in their sorted places", of({kept})},
        {"a field replaces kept text of its key", of({shadowed})},
        {"kept top-level keys", withTop},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray expected = qtWritten(row.registry);
        EXPECT_EQ(RegistryCodec::encode(row.registry), expected);
        // The memory of earlier writes must not change a byte either.
        RegistryCodec::RecordCache cache;
        // The cache is new for each row: the first call finds it empty, the second finds whatever
        // the first left there.
        EXPECT_EQ(RegistryCodec::encode(row.registry, &cache), expected);
        EXPECT_EQ(RegistryCodec::encode(row.registry, &cache), expected);
    }
}

TEST(RegistryJsonWriter, KeptTextGoesInAsItIs)
{
    QByteArray out;
    RegistryJsonWriter writer(out);
    RawJsonMembers kept;
    // This number is above the qint64 maximum of 9223372036854775807, and 1e400 is beyond a
    // double, so a round trip through parsed values would change both.
    kept.insert(QStringLiteral("b"), "12345678901234567890");
    kept.insert(QStringLiteral("d"), "{\"x\":  1e400}");
    {
        // The inner block matters: leaving it destroys the object, which writes the remaining kept
        // member d and the closing brace, so out is complete only afterwards. Members are named in
        // sorted order, letting kept b land between a and c.
        RegistryJsonWriter::Object object(writer, 0, &kept);
        object.member(QLatin1StringView("a"));
        writer.integer(1);
        object.member(QLatin1StringView("c"));
        writer.string(QStringLiteral("/"));
    }
    EXPECT_EQ(out, QByteArray("{\n    \"a\": 1,\n    \"b\": 12345678901234567890,\n    \"c\": \"/\",\n"
                              "    \"d\": {\"x\":  1e400}\n}"));
}

}
