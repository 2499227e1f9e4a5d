/*
 * Checks how OutsideRunFinder::match pairs folders with listening processes from a given list. It
 * works on plain values: a Search holds the folders, the expected ports and the process groups to
 * leave out, and a callback supplies startedFrom for a listener. The first test runs many folders
 * against one shared list; the second lets several folders compete for one listener.
 */
#include "OutsideRunFinder.h"
#include "PortScanner.h"

#include <gtest/gtest.h>

#include <algorithm>

using PortScanner::Listener;

namespace {

TEST(OutsideRunFinderTest, ChoosesTheListenerInsideTheFolder)
{
    const QUuid app = QUuid::createUuid();
    // The fields are port, pid, process group, name and folder. Ports are unique in this list,
    // which lets the test find a listener again by its port.
    const QList<Listener> everyone{
        {3000, 100, 100, "node", QStringLiteral("/code/app/web")},
        {5173, 101, 100, "node", QStringLiteral("/code/app")},
        {6000, 102, 102, "Code Helper (Plugin)", QStringLiteral("/code/plain")},
        {6001, 103, 103, "imlet-app", QStringLiteral("/code/own")},
        {7000, 104, 104, "python3", QStringLiteral("/code/application")},
        {8000, 105, 777, "python3", QStringLiteral("/code/managed")},
        {9000, 106, 106, "ruby", std::nullopt},
        {9100, 107, 107, "ruby", QStringLiteral("/Code/Cased")},
    };
    struct Row {
        const char *what;
        QString folder;
        std::optional<int> expectedPort;
        std::optional<int> chosen; // the port found, none when nothing is
    };
    // Folders match by whole path pieces: /code/app/web is inside /code/app but not inside
    // /code/app/we. Both 3000 and 5173 qualify for /code/app, so the expected port decides, and
    // without a usable one the lower port wins.
    const Row rows[] = {
        {"a server in a subfolder counts; the lowest port without an expected one", "/code/app", std::nullopt, 3000},
        {"the expected port wins", "/code/app", 5173, 5173},
        {"an expected port nobody listens on falls back to the lowest", "/code/app", 4000, 3000},
        {"a folder that only begins with the same letters", "/code/app/we", std::nullopt, std::nullopt},
        {"a longer name is another folder", "/code/applications", std::nullopt, std::nullopt},
        {"an editor helper, whatever its letter case", "/code/plain", std::nullopt, std::nullopt},
        {"Imlet itself", "/code/own", std::nullopt, std::nullopt},
        {"a group of Imlet's own runs", "/code/managed", std::nullopt, std::nullopt},
        {"letter case of the folder counts", "/code/cased", std::nullopt, std::nullopt},
        {"the folder itself", "/code/application", std::nullopt, 7000},
    };
    for (const Row &row : rows) {
        OutsideRunFinder::Search search;
        // 777 is the group of the listener on 8000 and the only thing that rules it out.
        search.excludingGroups = {777};
        search.folders = {{app, row.folder}};
        search.ports = {{app, row.expectedPort}};
        const QMap<QUuid, OutsideRun> found = OutsideRunFinder::match(
            search, everyone, [](const Listener &l) { return std::optional<QString>("from " + l.name); });
        // Stops here on a mismatch, because value() of a missing key would return a default run
        // for the checks below.
        ASSERT_EQ(found.contains(app), row.chosen.has_value()) << row.what;
        if (row.chosen) {
            const OutsideRun run = found.value(app);
            EXPECT_EQ(run.port, *row.chosen) << row.what;
            const Listener &listener =
                *std::find_if(everyone.begin(), everyone.end(), [&](const Listener &l) { return l.port == run.port; });
            EXPECT_EQ(run, (OutsideRun{listener.pid, listener.processGroup, listener.port, listener.name,
                                       "from " + listener.name}))
                << row.what;
        }
    }
}

TEST(OutsideRunFinderTest, NestedFoldersShareOneListener)
{
    const QUuid outer = QUuid::createUuid(), inner = QUuid::createUuid(), elsewhere = QUuid::createUuid();
    OutsideRunFinder::Search search;
    search.folders = {{outer, "/code/app"}, {inner, "/code/app/web"}, {elsewhere, "/code/other"}};
    const QMap<QUuid, OutsideRun> found =
        OutsideRunFinder::match(search, {{5173, 100, 100, "node", QStringLiteral("/code/app/web/src")}}, {});
    // /code/app/web/src lies in both folders, and the listener is not reserved for the closer one.
    EXPECT_EQ(found.value(outer).pid, 100);
    EXPECT_EQ(found.value(inner).pid, 100);
    EXPECT_FALSE(found.contains(elsewhere));
    // No callback was passed, so the field stays unset.
    EXPECT_FALSE(found.value(outer).startedFrom);
}

}
