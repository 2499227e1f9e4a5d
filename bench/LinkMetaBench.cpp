// Reading a page's announcements over the most the page reading hands over
// (600,000 characters). Target: every shape below, the hostile ones
// included (tags that never close, a tag that is one huge attribute name,
// titles that never close), parses in under 50 ms, so that a page cannot
// stall the reading; the time grows with the page, not with its square.

#include "LinkMeta.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kSize = 600000;

QString repeated(const QString &piece)
{
    QString text;
    text.reserve(kSize + piece.size());
    while (text.size() < kSize)
        text += piece;
    return text;
}

QString shape(int index)
{
    switch (index) {
    case 0: // an ordinary page: head tags, then a long body
        return QStringLiteral("<html><head><title>Page</title><meta property=\"og:title\" content=\"T\">"
                              "<link rel=\"icon\" href=\"/i.png\"></head><body>")
            + repeated(QStringLiteral("<p class=\"x\">Some text &amp; more</p>\n"));
    case 1: // tags that never close
        return repeated(QStringLiteral("<meta "));
    case 2: // one closed tag at the very end after many open ones
        return repeated(QStringLiteral("<link ")) + QStringLiteral(">");
    case 3: // one tag of attribute-name characters without "="
        return QStringLiteral("<meta ") + repeated(QStringLiteral("a")) + QStringLiteral(">");
    default: // titles that never close
        return repeated(QStringLiteral("<title>"));
    }
}

void BM_ParsePage(benchmark::State &state)
{
    const QString page = shape(int(state.range(0)));
    const QUrl base(QStringLiteral("https://example.com/a/b.html"));
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkMeta::parse(page, base));
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}

BENCHMARK(BM_ParsePage)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
