// The output view with its find bar open while a chatty run goes on: the
// full-output buffer sits at its size limit and trims its head as 16 KiB
// chunks arrive, and the bar looks for a word that matches on every line.
// Each update searches the document again and highlights only what changed,
// so the mean update with the bar open must stay within 1.5x of the same run
// with the bar closed, which is the figure to set it beside.

#include "OutputDocumentBinding.h"
#include "RunOutput.h"
#include "TextBuffer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr qsizetype kChunkBytes = 16 * 1024;
constexpr int kChunks = 200;

QString colouredChunk(int seed)
{
    QString chunk;
    for (int i = 0; chunk.size() < kChunkBytes; ++i) {
        chunk += QStringLiteral("\x1b[2m09:26:53.589\x1b[0m \x1b[1;32mINFO\x1b[0m GET /api/items/%1 \x1b[33m200\x1b[0m in %2 ms\n")
                     .arg(seed * 1000 + i)
                     .arg(i % 97);
    }
    chunk.truncate(kChunkBytes - seed % 7);
    return chunk;
}

// A TextEdit in a Flickable, as the output view has them.
struct View {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    OutputDocumentBinding binding;

    View()
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "Flickable { width: 800; height: 400; contentHeight: edit.height\n"
                          "  TextEdit { id: edit; objectName: 'edit'; width: 800; readOnly: true;"
                          " textFormat: TextEdit.PlainText; wrapMode: TextEdit.Wrap } }\n",
                          QUrl());
        root.reset(component.create());
        auto *flickable = qobject_cast<QQuickItem *>(root.get());
        binding.setFlickable(flickable);
        binding.setTextItem(flickable->findChild<QQuickItem *>(QStringLiteral("edit")));
        binding.setColored(true);
    }
};

void runAtTheLimit(benchmark::State &state, const QString &findText)
{
    for (auto _ : state) {
        View view;
        TextBuffer buffer;
        while (buffer.text().size() < RunOutput::kFullOutputMaxBytes) {
            buffer.append(colouredChunk(int(buffer.text().size())));
        }
        view.binding.setText(buffer.text());
        view.binding.flush();
        view.binding.setFindText(findText);
        qint64 slowest = 0;
        qint64 total = 0;
        QElapsedTimer timer;
        for (int seed = 0; seed < kChunks; ++seed) {
            buffer.append(colouredChunk(seed));
            buffer.trim(RunOutput::kFullOutputMaxBytes, RunOutput::kFullOutputKeepCharacters, true);
            timer.start();
            view.binding.setText(buffer.text());
            view.binding.flush();
            const qint64 spent = timer.nsecsElapsed();
            slowest = std::max(slowest, spent);
            total += spent;
        }
        state.counters["matches"] = view.binding.matchCount();
        state.counters["mean_update_ms"] = double(total) / kChunks / 1e6;
        state.counters["slowest_update_ms"] = double(slowest) / 1e6;
    }
}

void BM_FindBarClosed(benchmark::State &state)
{
    runAtTheLimit(state, QString());
}
BENCHMARK(BM_FindBarClosed)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FindBarOpenOnAWordOfEveryLine(benchmark::State &state)
{
    runAtTheLimit(state, QStringLiteral("items"));
}
BENCHMARK(BM_FindBarOpenOnAWordOfEveryLine)->Iterations(1)->Unit(benchmark::kMillisecond);

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
