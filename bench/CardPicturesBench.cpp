#include "IconFaceImages.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// A card that comes into view for an imlet not shown before draws its stage
// and its icon in that frame, a row of four cards at a time when scrolling
// and a screenful at a filter switch: each picture should take well under a
// tenth of a millisecond at a card's size.
void BM_DrawStage(benchmark::State &state)
{
    const auto style = state.range(0) ? IconFaceImages::StageStyle::document : IconFaceImages::StageStyle::diagonal;
    double hue = 0;
    for (auto _ : state) {
        hue = hue + 0.001 > 1 ? 0 : hue + 0.001;
        benchmark::DoNotOptimize(
            IconFaceImages::stage(hue, QSizeF(286, 158), QSize(286, 158), style, QColor::fromRgba(0x17000000)));
    }
}
BENCHMARK(BM_DrawStage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DrawIcon(benchmark::State &state)
{
    double hue = 0;
    for (auto _ : state) {
        hue = hue + 0.001 > 1 ? 0 : hue + 0.001;
        const int side = int(state.range(0));
        benchmark::DoNotOptimize(IconFaceImages::icon(hue, side, side * 0.27, QSize(side, side)));
    }
}
BENCHMARK(BM_DrawIcon)->Arg(30)->Arg(54)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
