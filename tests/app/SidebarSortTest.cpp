/*
 * Checks the three sidebar orders and how the stored choice is read. The order tests hand
 * expectOrders() a table of record lists, each with the places its records must take, and it sorts
 * every list and compares by id. The last test writes one text after another to the defaults and
 * reads the choice back each time.
 */
#include "SidebarSort.h"

#include "Defaults.h"
#include "support/Sandbox.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Unless told otherwise all records share one update date and were never opened, so a test varies
// only the field its order looks at.
ProjectRecord imlet(const QString &name, const QString &updatedAt = QStringLiteral("2025-03-01T09:00:00.000Z"),
                    const std::optional<QString> &lastOpenedAt = std::nullopt)
{
    ProjectRecord record(QUuid::createUuid(), name, QString(), QStringLiteral("Other"), QString(),
                         LaunchAction::none(), std::nullopt, std::nullopt, false, updatedAt, updatedAt);
    record.lastOpenedAt = lastOpenedAt;
    return record;
}

// Where each sorted record stood in the given list, so that two records of
// the same name are told apart.
QList<int> places(const QList<ProjectRecord> &sorted, const QList<ProjectRecord> &given)
{
    // Given "Site 10" and "Site 2", a sort by name yields {1, 0}. A record the sort lost makes the
    // list shorter and a doubled one makes it longer, so either fails the comparison.
    QList<int> list;
    for (const ProjectRecord &record : sorted) {
        for (int i = 0; i < given.size(); ++i) {
            if (given.at(i).id == record.id)
                list << i;
        }
    }
    return list;
}

struct Case {
    const char *what;
    QList<ProjectRecord> given;
    // Indexes into `given`, in the order the sort must give.
    QList<int> order;
};

void expectOrders(SidebarSort sort, const QList<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Kept to show that sorting leaves the caller's list as it was.
        const QList<ProjectRecord> before = c.given;
        EXPECT_EQ(places(sortImlets(c.given, sort), c.given), c.order);
        EXPECT_EQ(c.given, before);
    }
}

class SidebarSortTest : public Sandbox
{
protected:
    void TearDown() override
    {
        // The default locale belongs to the whole process; left alone, the last one set by a test
        // would carry over into the tests that follow.
        QLocale::setDefault(QLocale::system());
        Sandbox::TearDown();
    }
};

TEST_F(SidebarSortTest, ByNameAsAFileManagerListsNames)
{
    // The same pair is given both ways round and must give {0, 1} each time, so only the place in
    // the list decides, not the id.
    const ProjectRecord first = imlet("Notes");
    const ProjectRecord second = imlet("Notes");
    // The order must not hang on the locale. A plain character comparison, as in the C locale,
    // would put "Site 10" before "Site 2" and capitals before small letters.
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        // In the mixed case the result reads Alpha, beta, site 2, Site 9, Site 10, which are the
        // places 2, 4, 1, 3, 0.
        expectOrders(SidebarSort::name, {
            {"nothing to sort", {}, {}},
            {"one record", {imlet("solo")}, {0}},
            {"letter case is ignored", {imlet("beta"), imlet("Alpha"), imlet("gamma")}, {1, 0, 2}},
            {"a number 2 before 10", {imlet("Site 10"), imlet("Site 2")}, {1, 0}},
            {"a number 9 before 10", {imlet("build10"), imlet("build9")}, {1, 0}},
            {"numbers by value, then by case-blind letters",
             {imlet("Site 10"), imlet("site 2"), imlet("Alpha"), imlet("Site 9"), imlet("beta")}, {2, 4, 1, 3, 0}},
            {"the same name keeps registry order", {first, second}, {0, 1}},
            {"the same name keeps registry order the other way", {second, first}, {0, 1}},
            {"names equal but for case keep registry order", {imlet("notes"), imlet("NOTES"), imlet("Notes")},
             {0, 1, 2}},
        });
    }
}

TEST_F(SidebarSortTest, ByUpdatedNewestFirst)
{
    // "yesterday" and the empty text cannot be read as dates, so even a record of 2001 comes
    // before them. Between themselves they tie and keep their order, which gives {1, 0, 2}.
    expectOrders(SidebarSort::updated, {
        {"newest first",
         {imlet("a", "2025-03-01T09:00:00.000Z"), imlet("b", "2025-03-03T09:00:00.000Z"),
          imlet("c", "2025-03-02T09:00:00.000Z")},
         {1, 2, 0}},
        {"a damaged date sorts last",
         {imlet("a", "yesterday"), imlet("b", "2001-01-01T00:00:00.000Z"), imlet("c", "")}, {1, 0, 2}},
        {"the same instant keeps registry order",
         {imlet("b", "2025-03-01T09:00:00.000Z"), imlet("a", "2025-03-01T09:00:00.000Z")}, {0, 1}},
    });
}

TEST_F(SidebarSortTest, ByLastOpenedWithTheNeverOpenedLast)
{
    // "last tuesday" is no readable date, so that record ties with the one never opened. The one
    // real opening goes first and the other two keep their order: {2, 0, 1}.
    expectOrders(SidebarSort::lastOpened, {
        {"newest opening first",
         {imlet("a", "2025-03-01T09:00:00.000Z", "2025-03-05T09:00:00.000Z"),
          imlet("b", "2025-03-01T09:00:00.000Z", "2025-03-07T09:00:00.000Z")},
         {1, 0}},
        {"opened once, long ago, comes before every imlet never opened",
         {imlet("never"), imlet("old", "2025-03-09T09:00:00.000Z", "1999-01-01T00:00:00.000Z"), imlet("also never")},
         {1, 0, 2}},
        {"a damaged opening counts as never",
         {imlet("damaged", "2025-03-01T09:00:00.000Z", "last tuesday"), imlet("never"),
          imlet("opened", "2025-03-01T09:00:00.000Z", "2025-03-02T09:00:00.000Z")},
         {2, 0, 1}},
        {"the update date plays no part",
         {imlet("fresh", "2025-03-09T09:00:00.000Z"), imlet("stale", "2020-01-01T09:00:00.000Z")}, {0, 1}},
    });
}

TEST_F(SidebarSortTest, TheStoredChoiceIsReadExactly)
{
    struct Stored {
        const char *what;
        std::optional<QString> text;
        SidebarSort sort;
    };
    const Stored rows[] = {
        {"nothing stored", std::nullopt, SidebarSort::name},
        {"name", QStringLiteral("name"), SidebarSort::name},
        {"updated", QStringLiteral("updated"), SidebarSort::updated},
        {"last opened", QStringLiteral("lastOpened"), SidebarSort::lastOpened},
        {"another letter case", QStringLiteral("LastOpened"), SidebarSort::name},
        {"an unknown text", QStringLiteral("size"), SidebarSort::name},
        {"the title instead of the raw value", QStringLiteral("Last Opened"), SidebarSort::name},
    };
    for (const Stored &row : rows) {
        SCOPED_TRACE(row.what);
        // No text means the key has to be absent, so it is removed and not set to an empty value.
        if (row.text)
            Defaults::shared().setValue(QString(SidebarSorts::defaultsKey), *row.text);
        else
            Defaults::shared().remove(QString(SidebarSorts::defaultsKey));
        // Read again after every write, so a choice remembered from an earlier row would show. A
        // text that is not exactly a raw value falls back to the name order.
        EXPECT_EQ(SidebarSorts::current(), row.sort);
    }
    QStringList titles;
    // Titles are for display only: "Last Opened" is the title of the choice stored as
    // "lastOpened", and the table above shows that it is not accepted in its place.
    for (const SidebarSort sort : SidebarSorts::allCases())
        titles << SidebarSorts::title(sort);
    EXPECT_EQ(titles, (QStringList{"Name", "Updated", "Last Opened"}));
}

} // namespace
