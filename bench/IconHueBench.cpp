#include "HueCache.h"
#include "IconHue.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Views ask for an icon's hue on every redraw: a gallery of 200 cards asks
// 200 times a frame, so a known icon must answer in well under 80 µs (a
// fifth of a 16 ms frame over 200 cards; a look-up and one file status
// should take a few µs). The first answer reads and samples the image once;
// the 24 × 24 sample keeps it about as cheap for a large picture as for a
// small one, beyond decoding the file.

namespace {

QString iconFile(const QTemporaryDir &dir, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    QPainter painter(&image);
    for (int band = 0; band < 8; ++band)
        painter.fillRect(0, band * side / 8, side, side / 8, QColor::fromHsvF(band / 8.0f, 0.8f, 0.9f));
    painter.end();
    const QString file = dir.filePath(QStringLiteral("icon-%1.png").arg(side));
    image.save(file);
    return file;
}

void BM_FirstHueOfAFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = iconFile(dir, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(IconHue::ofFile(file));
}
BENCHMARK(BM_FirstHueOfAFile)->Arg(64)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_HueOfADecodedImage(benchmark::State &state)
{
    QTemporaryDir dir;
    const QImage image(iconFile(dir, int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(IconHue::of(image));
}
BENCHMARK(BM_HueOfADecodedImage)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_KnownIconAgain(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = iconFile(dir, 512);
    HueCache cache(&IconHue::ofFile);
    cache.hue(file);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.hue(file));
}
BENCHMARK(BM_KnownIconAgain)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
