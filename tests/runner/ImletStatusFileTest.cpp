/*
 * Checks that sorting runs by name puts numbers in numeric order, ignores letter case and leaves
 * equal names in place. A table row becomes a list of runs that is sorted in place and read back
 * as names, so a failure shows the row's description.
 */
#include "ImletStatusFile.h"

#include <gtest/gtest.h>

namespace {

// The stability check passes its own ids, since "Same" and "same" compare as equal and the id
// tells which came first.
ImletStatusFile::Run named(const QString &name, const QUuid &id = QUuid::createUuid())
{
    ImletStatusFile::Run run;
    run.id = id;
    run.name = name;
    return run;
}

TEST(ImletStatusFileTest, SortsNamesAsAFileBrowserDoes)
{
    struct Row {
        const char *what;
        QStringList names;
        QStringList sorted;
    };
    const Row rows[] = {
        {"2 before 10", {"web 10", "web 2"}, {"web 2", "web 10"}},
        {"letter case does not count", {"beta", "Alpha", "alpha 2", "Beta 1"}, {"Alpha", "alpha 2", "beta", "Beta 1"}},
    };
    for (const Row &row : rows) {
        QList<ImletStatusFile::Run> runs;
        for (const QString &name : row.names)
            runs.append(named(name));
        ImletStatusFile::sortByName(runs);
        QStringList names;
        for (const auto &run : runs)
            names << run.name;
        EXPECT_EQ(names, row.sorted) << row.what;
    }

    // Equal names keep the order they came in.
    const QUuid first = QUuid::createUuid(), second = QUuid::createUuid();
    QList<ImletStatusFile::Run> runs{named("Same", first), named("same", second)};
    ImletStatusFile::sortByName(runs);
    EXPECT_EQ(runs[0].id, first);
    EXPECT_EQ(runs[1].id, second);
}

}
