#include "RegistryCodec.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The codec reads the file with a parser of its own and remembers what it
// read and wrote. A file that is not JSON must still be refused in the words
// it always was, naming Qt's reason and the line and column; and the memory
// must never answer where the file says something else: whatever another
// program did to the file between two reads, the remembering read gives
// exactly what a fresh read gives, and redoes only the records that changed.

namespace {

ProjectRecord numbered(int i)
{
    const QString stamp = QStringLiteral("2025-03-14T09:%1:53.589Z").arg(i % 60, 2, 10, QLatin1Char('0'));
    ProjectRecord record(QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'))),
                         QStringLiteral("imlet %1").arg(i), QStringLiteral("Counts things."),
                         QStringLiteral("Codex"), QStringLiteral("~/imlet-%1").arg(i),
                         LaunchAction{LaunchKind::command, QStringLiteral("~/imlet-%1/Start.command").arg(i)},
                         std::nullopt, std::nullopt, i % 3 == 0, stamp, stamp);
    SessionEntry entry;
    entry.id = QStringLiteral("S%1").arg(i);
    entry.provider = QStringLiteral("claude");
    entry.addedAt = entry.updatedAt = stamp;
    entry.summary = QStringLiteral("Session of %1").arg(i);
    record.sessions = QList<SessionEntry>{entry};
    record.preferredPort = 3000 + i;
    return record;
}

ProjectRegistry registryOf(int count)
{
    ProjectRegistry registry;
    for (int i = 0; i < count; ++i)
        registry.projects.append(numbered(i));
    return registry;
}

struct Edit {
    const char *name;
    std::function<void(QByteArray &)> apply;
    qsizetype decodedAfter; // records the remembering read must decode
};

QByteArray recordText(int i)
{
    ProjectRegistry one;
    one.projects = {numbered(i)};
    const QByteArray file = RegistryCodec::encode(one);
    const qsizetype begin = file.indexOf("        {");
    const qsizetype end = file.indexOf("\n        }", begin) + 10;
    return file.mid(begin, end - begin);
}

TEST(RegistryCodecCache, ARememberingReadGivesWhatAFreshReadGives)
{
    const std::vector<Edit> edits = {
        {"nothing changed", [](QByteArray &) {}, 0},
        {"one value changed, same length", [](QByteArray &f) { f.replace("\"imlet 5\"", "\"imlet X\""); }, 1},
        {"one flag flipped inside a record", [](QByteArray &f) {
             const qsizetype at = f.indexOf("\"isFavorite\": false", f.indexOf("imlet-4"));
             f.replace(at, 19, "\"isFavorite\": true");
         }, 1},
        {"a key added by a newer program", [](QByteArray &f) { f.replace("\"name\": \"imlet 7\"", "\"color\": [1e400],\n            \"name\": \"imlet 7\""); }, 1},
        {"a duplicate key that overrides", [](QByteArray &f) { f.replace("\"name\": \"imlet 2\"", "\"name\": \"imlet 2\", \"name\": \"two\""); }, 1},
        {"a record removed from the front", [](QByteArray &f) { f.replace(recordText(0) + ",\n", ""); }, 0},
        {"a record inserted at the front", [](QByteArray &f) {
             f.replace("    \"projects\": [\n", "    \"projects\": [\n" + recordText(99) + ",\n");
         }, 1},
        {"records swapped", [](QByteArray &f) {
             const QByteArray a = recordText(1), b = recordText(2);
             f.replace(a + ",\n" + b, b + ",\n" + a);
         }, 1},
        {"the file rewritten compactly", [](QByteArray &f) { f = QJsonDocument::fromJson(f).toJson(QJsonDocument::Compact); }, 12},
        {"white space changed inside one record", [](QByteArray &f) { f.replace("\"imlet 3\",", "\"imlet 3\"  ,"); }, 1},
        {"a lenient value broken", [](QByteArray &f) { f.replace("\"preferredPort\": 3008", "\"preferredPort\": \"3008\""); }, 1},
        {"the version changed", [](QByteArray &f) { f.replace("\"version\": 1", "\"version\": 7"); }, 0},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        RegistryCodec::RecordCache cache;
        const QByteArray written = RegistryCodec::encode(registryOf(12), &cache);
        ASSERT_TRUE(RegistryCodec::decode(written, &cache));

        QByteArray changed = written;
        edit.apply(changed);
        const RegistryCodec::Decoded fresh = RegistryCodec::decode(changed);
        ASSERT_TRUE(fresh) << fresh.error.toStdString();
        const RegistryCodec::Decoded remembered = RegistryCodec::decode(changed, &cache);
        ASSERT_TRUE(remembered) << remembered.error.toStdString();
        EXPECT_EQ(*remembered.registry, *fresh.registry);
        EXPECT_LE(cache.counts().decoded, edit.decodedAfter);
        // And the next write, from memory, is the write a fresh codec makes.
        EXPECT_EQ(RegistryCodec::encode(*remembered.registry, &cache), RegistryCodec::encode(*fresh.registry));
    }
}

// A save changes a record read from the file; what the codec then remembers
// of the written file must be what that file reads as, even where the record
// held kept text that a field now replaces.
TEST(RegistryCodecCache, WhatASaveWroteReadsBackAsAFreshReadWould)
{
    ProjectRegistry registry = registryOf(4);
    registry.projects[1].unreadJson.insert(QStringLiteral("preferredPort"), R"("3001")");
    registry.projects[1].preferredPort.reset();
    RegistryCodec::RecordCache cache;
    const QByteArray first = RegistryCodec::encode(registry, &cache);
    ProjectRegistry read = *RegistryCodec::decode(first, &cache).registry;

    read.projects[1].preferredPort = 4001; // the field now replaces the kept text
    read.projects[2].name = QStringLiteral("renamed");
    const QByteArray second = RegistryCodec::encode(read, &cache);
    EXPECT_EQ(cache.counts().encoded, 2);
    const RegistryCodec::Decoded remembered = RegistryCodec::decode(second, &cache);
    const RegistryCodec::Decoded fresh = RegistryCodec::decode(second);
    ASSERT_TRUE(remembered && fresh);
    EXPECT_EQ(*remembered.registry, *fresh.registry);
    EXPECT_EQ(cache.counts().decoded, 0);
    EXPECT_TRUE(remembered.registry->projects[1].unreadJson.isEmpty());
    EXPECT_EQ(remembered.registry->projects[1].preferredPort, 4001);
}

// The message Qt's parser gives, placed by line and column.
QString qtError(const QByteArray &bytes)
{
    QJsonParseError error{};
    QJsonDocument::fromJson(bytes, &error);
    const QByteArray before = bytes.left(error.offset);
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = QString::fromUtf8(before.mid(before.lastIndexOf('\n') + 1)).size() + 1;
    return QStringLiteral("It is not valid JSON (%1 at line %2, column %3).")
        .arg(error.errorString()).arg(line).arg(column);
}

TEST(RegistryCodecSyntax, HostileTextIsRefusedWithQtsReasonAndPlace)
{
    const std::vector<std::pair<const char *, QByteArray>> rows = {
        {"nesting past the limit", "{\"version\": 1, \"projects\": [],\n \"x\": " + QByteArray(1100, '[') + QByteArray(1100, ']') + "}"},
        {"bad UTF-8 on the third line", "{\"version\": 1,\n\"projects\": [],\n  \"x\": \"caf\xc3\"}"},
        {"NUL between members", QByteArray("{\"version\": 1,\0 \"projects\": []}", 32)},
        {"cut off inside a string", "{\"version\": 1, \"projects\": [{\"name\": \"tal"},
        {"bad escape", R"({"version": 1, "projects": [], "x": "\u12"})"},
        {"minus alone", R"({"version": -, "projects": []})"},
        {"garbage after the document", "{\"version\": 1, \"projects\": []}\nx"},
        {"column counts characters, not bytes", "{\"v\u00e9\": \"\xc3\xa9\xc3\xa9\", \"version\": 1 1}"},
    };
    for (const auto &[name, bytes] : rows) {
        SCOPED_TRACE(name);
        const RegistryCodec::Decoded decoded = RegistryCodec::decode(bytes);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error, qtError(bytes));
    }
    // Duplicate keys and a lone surrogate are JSON: the last key counts.
    const RegistryCodec::Decoded twice = RegistryCodec::decode(R"({"version": 1, "projects": [], "version": 2, "x": "\ud800"})");
    ASSERT_TRUE(twice) << twice.error.toStdString();
    EXPECT_EQ(twice.registry->version, 2);
    EXPECT_EQ(twice.registry->unknownKeys.text(QStringLiteral("x")), QByteArray(R"("\ud800")"));
}

TEST(RegistryCodecCache, ABrokenFileIsStillRefusedWithTheSameError)
{
    RegistryCodec::RecordCache cache;
    const QByteArray written = RegistryCodec::encode(registryOf(3), &cache);
    ASSERT_TRUE(RegistryCodec::decode(written, &cache));
    for (const QByteArray &broken : {written.left(written.size() / 2), QByteArray(written).replace("\"command\"", "\"script\"")}) {
        const RegistryCodec::Decoded fresh = RegistryCodec::decode(broken);
        const RegistryCodec::Decoded remembered = RegistryCodec::decode(broken, &cache);
        ASSERT_FALSE(fresh);
        ASSERT_FALSE(remembered);
        EXPECT_EQ(remembered.error, fresh.error);
    }
    // The broken reads left nothing behind that a good read would take.
    EXPECT_EQ(*RegistryCodec::decode(written, &cache).registry, *RegistryCodec::decode(written).registry);
}

}
