/*
 * Measures decoding and encoding of a generated registry, once as the codec writes it and once
 * with extra keys added at three levels. Both decode cases share one timing loop, as do both
 * encode cases, so a pair differs only in its input. The input is built before the timed loop
 * starts. The extra keys are added to the encoded JSON, so the encode case first decodes that text
 * to get them into a registry.
 */
#include "RegistryCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <benchmark/benchmark.h>

// Every load, every watcher reload and every locked save reads the whole
// registry, and every save writes it again, so these two set the floor of how
// quickly the list appears and how long a save holds the lock.

namespace {

constexpr int kRecords = 500;
constexpr int kSessionsPerRecord = 6;

// Turns a count of minutes into a time on one fixed day: 499 gives 08:19. From 1440 on the hours
// would wrap to the same day again; the largest value used here is 501.
QString stamp(int minute)
{
    return QStringLiteral("2025-03-14T%1:%2:53.589Z")
        .arg(minute / 60 % 24, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

// Fills in the optional fields too, so the codec has them to read and write. The ids are random
// but of constant length, so the size of the file does not change from run to run.
ProjectRegistry makeRegistry()
{
    ProjectRegistry registry;
    for (int i = 0; i < kRecords; ++i) {
        const QString name = QStringLiteral("imlet %1").arg(i);
        const QString folder = QStringLiteral("~/Projects/") + name;
        ProjectRecord record(QUuid::createUuid(), name, QStringLiteral("Counts things and keeps a tally."),
                             QStringLiteral("Claude Code"), folder,
                             LaunchAction{LaunchKind::command, folder + QStringLiteral("/Start ") + name + ".command"},
                             std::nullopt, folder + QStringLiteral("/icon.png"), i % 7 == 0, stamp(i), stamp(i + 1));
        record.lastOpenedAt = stamp(i + 2);
        // Gives the ports 3000 to 3499, one for each record.
        record.preferredPort = 3000 + i;
        record.reach = QStringList{QStringLiteral("api-key"), QStringLiteral("changes-data")};
        record.reachEdited = true;
        QList<SessionEntry> sessions;
        // Six sessions on each of 500 records make 3000 entries, so they are a large share of the
        // work.
        for (int s = 0; s < kSessionsPerRecord; ++s) {
            SessionEntry entry;
            entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            entry.provider = s % 2 ? QStringLiteral("codex") : QStringLiteral("claude");
            entry.sessionID = entry.id;
            entry.cwd = folder;
            entry.addedAt = stamp(s);
            entry.updatedAt = stamp(s + 30);
            entry.summary = QStringLiteral("Added the counter view and its tests.");
            entry.branch = QStringLiteral("main");
            entry.commit = QStringLiteral("4f2a9c1e");
            entry.dirty = s == 0;
            sessions.append(entry);
        }
        record.sessions = sessions;
        registry.projects.append(record);
    }
    return registry;
}

// The same registry as other programs may leave it: the document, every
// record and every session entry carry keys this version does not read, so
// their text is kept and written back.
QByteArray withUnknownKeys(const QByteArray &bytes)
{
    // Qt's JSON values are copies, not references into the document. Each changed entry, array and
    // record therefore has to be stored back in its parent, from the inside out, or the added keys
    // would be lost.
    QJsonObject top = QJsonDocument::fromJson(bytes).object();
    QJsonArray projects = top.value(QStringLiteral("projects")).toArray();
    for (qsizetype i = 0; i < projects.size(); ++i) {
        QJsonObject record = projects.at(i).toObject();
        // A nested object with numbers, a string and a null, so the kept text is more than a flat
        // value.
        record.insert(QStringLiteral("color"),
                      QJsonObject{{"r", 0.2}, {"g", 0.6}, {"tags", QJsonArray{"warm", 3, QJsonValue::Null}}});
        QJsonArray sessions = record.value(QStringLiteral("sessions")).toArray();
        for (qsizetype s = 0; s < sessions.size(); ++s) {
            QJsonObject entry = sessions.at(s).toObject();
            entry.insert(QStringLiteral("model"), QStringLiteral("opus"));
            entry.insert(QStringLiteral("tokens"), 120000 + int(s));
            sessions[s] = entry;
        }
        record.insert(QStringLiteral("sessions"), sessions);
        projects[i] = record;
    }
    top.insert(QStringLiteral("projects"), projects);
    top.insert(QStringLiteral("writtenBy"), QStringLiteral("imlet-cli 0.4"));
    // Qt writes the whole document anew, so key order and spacing are Qt's and not those of the
    // codec.
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

// Takes the finished bytes, so building them is not timed. The decoded registry is destroyed
// inside the loop, and that cost is included.
void decodeBench(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        RegistryCodec::Decoded decoded = RegistryCodec::decode(bytes);
        // A failed decode ends the benchmark with its message, so the time of an early error
        // cannot pass for a fast decode.
        if (!decoded) {
            state.SkipWithError(decoded.error.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    // Counted in records, so the items per second in the report are records per second.
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["file_KiB"] = double(bytes.size()) / 1024.0;
}

void BM_DecodeRegistry(benchmark::State &state)
{
    decodeBench(state, RegistryCodec::encode(makeRegistry()));
}
BENCHMARK(BM_DecodeRegistry)->Unit(benchmark::kMillisecond);

void BM_DecodeRegistryWithUnknownKeys(benchmark::State &state)
{
    decodeBench(state, withUnknownKeys(RegistryCodec::encode(makeRegistry())));
}
BENCHMARK(BM_DecodeRegistryWithUnknownKeys)->Unit(benchmark::kMillisecond);

void encodeBench(benchmark::State &state, const ProjectRegistry &registry)
{
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray bytes = RegistryCodec::encode(registry);
        // The registry does not change between iterations, so the size of the last encoding stands
        // for all of them in the byte rate.
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_EncodeRegistry(benchmark::State &state)
{
    encodeBench(state, makeRegistry());
}
BENCHMARK(BM_EncodeRegistry)->Unit(benchmark::kMillisecond);

void BM_EncodeRegistryWithUnknownKeys(benchmark::State &state)
{
    // makeRegistry sets known fields only; a decode is what brings the unknown keys into the
    // registry. It runs once, before the timing.
    const auto decoded = RegistryCodec::decode(withUnknownKeys(RegistryCodec::encode(makeRegistry())));
    if (!decoded) {
        state.SkipWithError(decoded.error.toStdString().c_str());
        return;
    }
    encodeBench(state, *decoded.registry);
}
BENCHMARK(BM_EncodeRegistryWithUnknownKeys)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
