// How the gallery keeps up with a thousand imlets, offscreen at 1280×800:
// each filter switch (all → favourites → a category → running → all) must
// give new lists, chips and a rendered frame within one frame (16 ms, the
// slowest of 100 switches), and each layout scrolled top to bottom, 40
// points a frame, must have no frame over 16 ms from the change to the
// rendered frame. Every tenth imlet has a page picture. An empty GridView of
// the same size, scrolled alike in the same run, is the floor the layouts
// are measured against.
#include "BenchHome.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "GalleryItemState.h"
#include "GalleryLayout.h"
#include "GalleryModel.h"
#include "PreviewStore.h"
#include "QmlEngineSetup.h"
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngineExtensionPlugin>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

// References the statically linked QML plugin so that the linker keeps it and its types register.
// Without it the qrc:/Imlet pages could not resolve them. The macro has to stand at global scope,
// outside the namespace below.
Q_IMPORT_QML_PLUGIN(ImletPlugin)

namespace {

// Also the count open() expects back from the store, and the modulus BM_MakeOneItem uses to pick
// records.
constexpr int kRecords = 1000;
constexpr double kFrameMs = 16.0;
constexpr qreal kStep = 40;

// Builds the registry file's bytes in memory, spreading the records so that filters and sorting
// have work to do: the five launch kinds take turns, which gives 200 of each over 1000 records,
// and every seventh record sets the flag before the stamps.
QByteArray registryOf(int count)
{
    ProjectRegistry registry;
    const QDateTime base(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
    const LaunchKind kinds[] = {LaunchKind::command, LaunchKind::url, LaunchKind::file, LaunchKind::folder,
                                LaunchKind::none};
    for (int i = 0; i < count; ++i) {
        // Scatters the times over one day instead of letting them rise with the index: record 1
        // lands 7919 s after 09:00, at 11:11:59, while record 11 wraps (87109 - 86400 = 709 s) to
        // 09:11:49. The step shares no factor with 86400, so no two of the thousand records get
        // the same second.
        const QString stamp = timestampFormatter().string(base.addSecs((i * 7919) % 86400));
        const LaunchKind kind = kinds[i % 5];
        ProjectRecord record(QUuid::createUuid(), QStringLiteral("imlet %1").arg(i), QStringLiteral("Counts things."),
                             QStringLiteral("Claude Code"), QStringLiteral("~/code/imlet-%1").arg(i),
                             LaunchAction{kind, kind == LaunchKind::url ? QStringLiteral("https://example.com/%1").arg(i)
                                                                        : QStringLiteral("/nowhere/%1").arg(i)},
                             std::nullopt, std::nullopt, i % 7 == 0, stamp, stamp);
        registry.projects.append(record);
    }
    return RegistryCodec::encode(registry);
}

// One gallery page in a window, over a store filled for the bench. Members are destroyed in
// reverse order, so the state goes before the store it points to, and the engine goes last, after
// the component made with it. Keep the engine first.
struct Page {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ContentViewState> state;
    QQuickItem *root = nullptr;

    // Writes the registry and the pictures, starts the store and loads the page. The order
    // matters: the file is complete before the store starts, and the pictures are on disk before
    // the page exists. Returns false when the records did not all load, a picture was not written
    // in full or the QML failed; callers must then leave `root` alone.
    bool open()
    {
        // The path comes from BenchHome::enter, which main calls first. This open truncates
        // whatever the variable names, so a Page must not be opened before that call.
        QFile file(qEnvironmentVariable("IMLET_REGISTRY"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(registryOf(kRecords));
        file.close();
        store = std::make_unique<RegistryStore>(qEnvironmentVariable("IMLET_REGISTRY"));
        store->start();
        if (store->projects().size() != kRecords)
            return false;
        // Every tenth imlet has a picture of its page, as a stopped imlet
        // keeps one from its last run.
        // Ten colours are encoded once and copied: encoding a hundred
        // pictures would take most of the bench's time.
        QDir().mkpath(store->previewsFolder());
        QList<QByteArray> encoded(10);
        // i counts records and i / 10 counts pictures, so record 0 and record 100 share slot 0.
        // Only the first visit to a slot encodes: those are records 0 to 90, whose hues i * 37 %
        // 360 come out as 0, 10, 20 up to 90.
        for (qsizetype i = 0; i < store->projects().size(); i += 10) {
            QByteArray &bytes = encoded[(i / 10) % encoded.size()];
            if (bytes.isEmpty()) {
                QImage picture(1280, 800, QImage::Format_RGB32);
                picture.fill(QColor::fromHsv(int(i * 37 % 360), 90, 230));
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                picture.save(&buffer, "PNG");
            }
            QFile out(PreviewStore::previewFilePath(store->projects().at(i).id, store->previewsFolder()));
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return false;
        }
        state = std::make_unique<ContentViewState>();
        state->setStore(store.get());
        setUpQmlEngine(engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(1280, 800);
        window->show();
        component = std::make_unique<QQmlComponent>(&engine, QUrl(QStringLiteral("qrc:/Imlet/app/GalleryPage.qml")));
        // Initial properties are in place before the page's bindings first run, so the page does
        // not start out without a store or state.
        QObject *object = component->createWithInitialProperties(
            {{QStringLiteral("store"), QVariant::fromValue(store.get())},
             {QStringLiteral("state"), QVariant::fromValue(state.get())}});
        root = qobject_cast<QQuickItem *>(object);
        if (!root) {
            qWarning("%s", qPrintable(component->errorString()));
            return false;
        }
        // A created item is not drawn until it has a visual parent in a window.
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(1280, 800));
        // Draws one frame untimed, so the cost of the first rendering stays out of the figures.
        window->grabWindow();
        return true;
    }

    // Breadth-first search through the visual tree, so the match nearest the root wins. It follows
    // childItems() rather than QObject children, since an item's visual parent need not be its
    // QObject parent. Returns null when no item has the name.
    QQuickItem *named(const QString &name) const
    {
        QList<QQuickItem *> todo{root};
        while (!todo.isEmpty()) {
            QQuickItem *item = todo.takeFirst();
            if (item->objectName() == name)
                return item;
            todo << item->childItems();
        }
        return nullptr;
    }
};

// Times `change` and the frame that follows it. grabWindow() renders synchronously and reads the
// picture back, so the figure includes that read-back as well as the polish, sync and render work.
double frameMs(QQuickWindow &window, const std::function<void()> &change)
{
    QElapsedTimer timer;
    timer.start();
    // Views let go of the items they no longer show with deleteLater. The
    // app's event loop deletes them between frames; here, where no loop
    // runs, they would pile up and every later collection would walk them,
    // so they are deleted now, within the frame, as the app pays for them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    change();
    window.grabWindow();
    return timer.nsecsElapsed() / 1e6;
}

// The frame times of one run, in milliseconds and in the order they were taken. With no frames the
// figures are 0.
struct Frames {
    QList<double> ms;
    double max() const { return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    double p99() const { return quantile(0.99); }
    double p50() const { return quantile(0.5); }
    // Sorts a copy, so `ms` keeps its order for the per-frame printout. The index is rounded down:
    // with the 25 samples of one filter, 0.99 gives 24, the slowest, and 0.5 gives 12, the middle
    // one. The clamp keeps q = 1 inside the list.
    double quantile(double q) const
    {
        if (ms.isEmpty())
            return 0;
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(std::min<qsizetype>(sorted.size() - 1, qsizetype(sorted.size() * q)));
    }
};

// The figures are printed as well as counted: a failed case reports no
// counters, and the figures are what tells by how much.
void print(const std::string &name, const Frames &frames, const Frames *floor = nullptr)
{
    std::printf("%-28s max %7.2f ms  p99 %7.2f ms  p50 %7.2f ms", name.c_str(), frames.max(), frames.p99(),
                frames.p50());
    // A floor without frames has a p99 of 0 and would make the division meaningless.
    if (floor && floor->p99() > 0)
        std::printf("  ratio %6.1f", frames.p99() / floor->p99());
    std::printf("\n");
    // Setting this variable prints each frame in order, which shows where in a run the slow ones
    // fall.
    if (qEnvironmentVariableIsSet("IMLET_BENCH_FRAMES")) {
        for (qsizetype i = 0; i < frames.ms.size(); ++i)
            std::printf("  %s[%lld] %.2f\n", name.c_str(), qlonglong(i), frames.ms.at(i));
    }
    std::fflush(stdout);
}

// Scrolls a Flickable-like view from its top to its end and times each step. The empty GridView
// fits four 258-point cells across 1280, so its 250 rows are 61,000 points high and take about
// 1505 steps of 40.
Frames scroll(QQuickWindow &window, QQuickItem *view)
{
    Frames frames;
    // A view's content need not start at 0, so the top is originY. The frame drawn next is untimed
    // and absorbs the jump back to the top.
    view->setProperty("contentY", view->property("originY").toReal());
    window.grabWindow();
    // The cap ends the loop even if the view never reports its end.
    for (int i = 0; i < 10000 && !view->property("atYEnd").toBool(); ++i) {
        frames.ms << frameMs(window, [&] {
            const qreal y = view->property("contentY").toReal() + kStep;
            view->setProperty("contentY", y);
        });
    }
    return frames;
}

void BM_FilterSwitchOverThousandImlets(benchmark::State &state)
{
    Page page;
    if (!page.open()) {
        state.SkipWithError("the page did not load");
        return;
    }
    auto *model = page.root->findChild<GalleryModel *>(QStringLiteral("galleryModel"));
    const QStringList filters{QStringLiteral("favorites"), QStringLiteral("category.Document"),
                              QStringLiteral("running"), QStringLiteral("all")};
    Frames frames;
    QList<Frames> byFilter(filters.size());
    // Iterations(1) makes this body run once; the 100 switches inside are the sample, 25 to each
    // filter.
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const QString key = filters.at(i % filters.size());
            // The chips are asked for inside the timed change, so their cost counts towards the
            // switch even if the page would not have read them in that frame.
            const double ms = frameMs(*page.window, [&] {
                model->setProperty("filter", key);
                benchmark::DoNotOptimize(model->chips());
            });
            frames.ms << ms;
            byFilter[i % filters.size()].ms << ms;
        }
    }
    for (qsizetype i = 0; i < filters.size(); ++i)
        print("switch to " + filters.at(i).toStdString(), byFilter.at(i));
    state.counters["slowest_ms"] = frames.max();
    state.counters["p99_ms"] = frames.p99();
    // Checked only after the figures are printed, because an error drops the counters from the
    // report.
    if (frames.max() > kFrameMs)
        state.SkipWithError(qPrintable(QStringLiteral("slowest switch took %1 ms").arg(frames.max())));
}
BENCHMARK(BM_FilterSwitchOverThousandImlets)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScrollEachLayout(benchmark::State &state)
{
    Page page;
    if (!page.open()) {
        state.SkipWithError("the page did not load");
        return;
    }
    // The floor: an empty GridView of the same size in the same window.
    QQmlComponent empty(&page.engine);
    empty.setData("import QtQuick\nGridView { width: 1280; height: 800; cellWidth: 258; cellHeight: 244;"
                  " model: 1000; delegate: Item { width: 258; height: 244 } }",
                  QUrl());
    auto *floorView = qobject_cast<QQuickItem *>(empty.create());
    const struct {
        const char *mode;
        const char *view;
    } layouts[] = {{"previews", "previewsGrid"}, {"icons", "iconsGrid"}, {"list", "imletTable"}};
    for (auto _ : state) {
        // Only one of the two is shown at a time, so the floor does not pay for drawing the page
        // and the layouts do not pay for the floor.
        page.root->setVisible(false);
        floorView->setParentItem(page.window->contentItem());
        const Frames floor = scroll(*page.window, floorView);
        floorView->setParentItem(nullptr);
        page.root->setVisible(true);
        print("empty GridView", floor);
        state.counters["floor_max_ms"] = floor.max();
        state.counters["floor_p99_ms"] = floor.p99();
        double worst = 0;
        for (const auto &layout : layouts) {
            // The layout is switched through the shared defaults instead of a call on the page.
            // Each mode in the table must be one that fromRaw knows, as its result is dereferenced
            // unchecked.
            GalleryViewModes::write(Defaults::shared(), *GalleryViewModes::fromRaw(QString::fromLatin1(layout.mode)));
            // Lets the new layout build and draw untimed before its view is looked up by name.
            page.window->grabWindow();
            QQuickItem *view = page.named(QString::fromLatin1(layout.view));
            if (!view) {
                state.SkipWithError("a layout's view is missing");
                return;
            }
            const Frames frames = scroll(*page.window, view);
            const std::string name(layout.mode);
            print(name, frames, &floor);
            state.counters[name + "_max_ms"] = frames.max();
            state.counters[name + "_p99_ms"] = frames.p99();
            state.counters[name + "_ratio"] = floor.p99() > 0 ? frames.p99() / floor.p99() : 0;
            worst = std::max(worst, frames.max());
        }
        // Compared after all three layouts have run, so one slow layout does not hide the others'
        // figures.
        if (worst > kFrameMs)
            state.SkipWithError(qPrintable(QStringLiteral("a scrolled frame took %1 ms").arg(worst)));
    }
    delete floorView;
}
BENCHMARK(BM_ScrollEachLayout)->Unit(benchmark::kMillisecond)->Iterations(1);

// What one item costs to make and draw, card, tile and row apart, and the
// parts a card is made of: the scroll and switch figures are mostly these
// times the items that come into view.
void BM_MakeOneItem(benchmark::State &state)
{
    // Indexed by the benchmark's argument; DenseRange(0, 7) below has to match these eight
    // entries.
    static const char *const files[] = {"GalleryCard", "IconTile",  "ImletTableRow", "ProjectIcon",
                                        "ActionPill",  "CardStage", "SoftShadow",    "StatusBadge"};
    const char *file = files[state.range(0)];
    state.SetLabel(file);
    Page page;
    if (!page.open()) {
        state.SkipWithError("the page did not load");
        return;
    }
    // With the page hidden, the frames draw just the items made here.
    page.root->setVisible(false);
    QQmlComponent component(&page.engine, QUrl(QStringLiteral("qrc:/Imlet/app/%1.qml").arg(QLatin1String(file))));
    constexpr int kMade = 20;
    // Runs on across iterations: 40 iterations of 20 items use 800 records, so no record comes
    // round twice and nothing kept per imlet can flatter the figures.
    qsizetype next = 0;
    for (auto _ : state) {
        // Declared before `made` so that on an early return, too, the items are destroyed before
        // the states they refer to.
        std::vector<std::unique_ptr<QObject>> states;
        std::vector<std::unique_ptr<QObject>> made;
        for (int i = 0; i < kMade; ++i) {
            const QString id = uuidText(page.store->projects().at(next++ % kRecords).id);
            QVariantMap properties;
            const std::string_view name(file);
            if (name == "GalleryCard" || name == "IconTile" || name == "ImletTableRow") {
                properties = {{QStringLiteral("store"), QVariant::fromValue(page.store.get())},
                              {QStringLiteral("imletID"), id}};
            } else if (name == "CardStage") {
                // A stage takes a ready item state rather than a store and an id. The state has no
                // parent, so `states` owns it and must outlive the item.
                auto *itemState = new GalleryItemState;
                itemState->setStore(page.store.get());
                itemState->setImletID(id);
                states.emplace_back(itemState);
                properties = {{QStringLiteral("itemState"), QVariant::fromValue(itemState)}};
            }
            QObject *object = component.createWithInitialProperties(properties);
            if (!object) {
                state.SkipWithError(qPrintable(component.errorString()));
                return;
            }
            auto *item = qobject_cast<QQuickItem *>(object);
            item->setParentItem(page.window->contentItem());
            // Four columns of 300 by rows of 160: the last item, i = 19, sits at (900, 640). At
            // the fallback size of 280 x 158 it ends at (1180, 798), still inside the window, so
            // every such item is really drawn.
            item->setPosition(QPointF((i % 4) * 300, (i / 4) * 160));
            if (item->width() <= 0)
                item->setSize(QSizeF(280, 158));
            made.emplace_back(object);
        }
        page.window->grabWindow();
        // Destroying the items and drawing the emptied window are left out of the time, so the
        // next iteration starts from a clean scene and the figure covers making and drawing alone.
        state.PauseTiming();
        made.clear();
        states.clear();
        page.window->grabWindow();
        state.ResumeTiming();
    }
    // Rate plus invert turns the count into time per item: 800 items give 0.8, and over 1.6 s of
    // measured time that is 0.5 per second, inverted to 2 ms.
    state.counters["per_item_ms"] =
        benchmark::Counter(double(kMade) * state.iterations() / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MakeOneItem)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application, so the folder is removed only after the application is
    // gone.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // Has to precede anything that reads the home or registry variables, the application and each
    // Page included.
    BenchHome::enter(dir.path());
    // The platform is chosen when QGuiApplication is constructed, so this must come first. A value
    // already set is kept, which allows a run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Imlet"));
    QCoreApplication::setOrganizationName(QStringLiteral("Imlet"));

    benchmark::Initialize(&argc, argv);
    // By now Initialize has taken out the flags it knows; anything left over, such as a mistyped
    // filter flag, ends the run instead of being ignored.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
