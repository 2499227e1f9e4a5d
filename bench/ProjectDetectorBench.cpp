/*
 * Times project detection on a made-up Node project in a temporary folder, once with few and once
 * with very many entries in node_modules. The folder is built before the timed loop and removed
 * when the benchmark function returns, so the two figures differ by the cost of detection alone.
 */
#include "ProjectDetector.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

// A Node project brings its installed packages along: node_modules may hold
// tens of thousands of entries. Detection looks at the project's own listing
// only, so that folder must not make a drop slower to read.

namespace {

// Aborts if the file cannot be opened, so no figure comes from a half-built project. The bytes are
// flushed when the QFile goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write(bytes);
}

QString makeProject(QTemporaryDir &dir, int modules)
{
    const QString root = dir.path() + QStringLiteral("/shop-front");
    QDir().mkpath(root + QStringLiteral("/node_modules"));
    QDir().mkpath(root + QStringLiteral("/.git"));
    QDir().mkpath(root + QStringLiteral("/src"));
    writeFile(root + QStringLiteral("/package.json"),
              R"({"name":"shop-front","scripts":{"dev":"next dev","build":"next build"},"dependencies":{"next":"14"}})");
    writeFile(root + QStringLiteral("/package-lock.json"), "{}");
    writeFile(root + QStringLiteral("/README.md"), "# Shop\n\nThe shop's front end.\n");
    writeFile(root + QStringLiteral("/.git/HEAD"), "ref: refs/heads/main\n");
    const QByteArray modulesPath = QFile::encodeName(root + QStringLiteral("/node_modules/"));
    // Creates empty files and closes each at once, so 50000 of them do not use up the descriptor
    // limit.
    for (int i = 0; i < modules; ++i) {
        const QByteArray name = modulesPath + "package-" + QByteArray::number(i);
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            std::abort();
        ::close(fd);
    }
    return root;
}

void BM_DetectNodeProject(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString root = makeProject(dir, int(state.range(0)));
    for (auto _ : state) {
        Detection detection = ProjectDetector::detect(root);
        benchmark::DoNotOptimize(detection);
    }
    state.counters["node_modules entries"] = double(state.range(0));
}
// The two sizes are meant to be compared: similar times mean that the size of node_modules does
// not matter.
BENCHMARK(BM_DetectNodeProject)->Arg(10)->Arg(50000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
