/*
 * Drives a SidebarRowsModel over two small parts and checks that a change in either part arrives
 * in the joined list at the right rows. Each case fills two fresh parts, joins them under the
 * names "first" and "second", attaches a model tester and a recording view, and applies one
 * change. The view's rows, the kinds of signals it heard and the role names are then compared.
 * View and tester must be attached before the change, since they judge the model by the signals
 * that follow.
 */
#include "SidebarRowsModel.h"

#include "RecordListModel.h"
#include "UuidText.h"
#include "support/MessageCatcher.h"
#include "support/ViewStandIn.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A part whose records the test sets: a row shows its id and its name.
class Part : public RecordListModel
{
public:
    Part()
        : RecordListModel(3, nullptr)
    {
    }

    void set(const QList<ProjectRecord> &records)
    {
        // The list must be in place before refresh(), because the base class can get at it only
        // through currentRecords().
        m_records = records;
        refresh();
    }
    void reset(const QList<ProjectRecord> &records)
    {
        // Unlike set(), this path ends in a model reset: the case "a part resets" expects
        // Kind::reset where set() yields single row changes.
        m_records = records;
        rebuild();
    }

    QHash<int, QByteArray> roleNames() const override
    {
        // The third name is "section" on purpose of the last check: it collides with the joined
        // model's own role of that name, which has to win over the value "part" kept here.
        return {{firstRole, "imletID"}, {firstRole + 1, "name"}, {firstRole + 2, "section"}};
    }

protected:
    QList<ProjectRecord> currentRecords() const override { return m_records; }
    QList<QVariant> rowValues(const ProjectRecord &record) const override
    {
        return {uuidText(record.id), record.name, QStringLiteral("part")};
    }

private:
    QList<ProjectRecord> m_records;
};

// The whole list as the view holds it, a header written as its section in
// brackets.
QStringList shown(const ViewStandIn &view, int rows)
{
    QStringList list;
    for (int row = 0; row < rows; ++row) {
        if (view.value(row, "rowKind") == "header")
            list << QStringLiteral("[%1]").arg(view.value(row, "section").toString());
        else
            list << view.value(row, "name").toString();
    }
    return list;
}

ProjectRecord named(const QString &name)
{
    // Every call makes a new id, so a row counts as the same one only if the same record, or a
    // copy of it, is used again.
    ProjectRecord record;
    record.id = QUuid::createUuid();
    record.name = name;
    return record;
}

// Each change starts from the parts [a, b] and [c, d, e] and must reach the
// whole list as the same change, at the rows it takes there; a part's
// header comes with its first row and goes with its last.
TEST(SidebarRowsModel, EveryChangeOfAPartReachesTheWholeList)
{
    const ProjectRecord a = named("a"), b = named("b"), c = named("c"), d = named("d"), e = named("e");
    // A copy keeps the id of d, which makes "d2" a change of that row and not a removal with an
    // insertion.
    ProjectRecord renamed = d;
    renamed.name = QStringLiteral("d2");
    // A kind stands once in `kinds` even if several signals of it arrive in a row: emptying both
    // parts takes two removals, yet the list holds one.
    struct Case {
        const char *what;
        std::function<void(Part &first, Part &second)> change;
        QStringList names;
        QList<ViewStandIn::Kind> kinds;
    };
    using Kind = ViewStandIn::Kind;
    const Case cases[] = {
        {"rows come into the second part", [&](Part &, Part &second) { second.set({c, named("x"), d, e}); },
         {"[first]", "a", "b", "[second]", "c", "x", "d", "e"}, {Kind::inserted}},
        {"rows leave the first part", [&](Part &first, Part &) { first.set({b}); },
         {"[first]", "b", "[second]", "c", "d", "e"}, {Kind::removed}},
        {"a row moves within the second part", [&](Part &, Part &second) { second.set({e, c, d}); },
         {"[first]", "a", "b", "[second]", "e", "c", "d"}, {Kind::moved}},
        {"a row goes from one part to the other",
         [&](Part &first, Part &second) {
             // The row leaves before it arrives, so b is never in both parts at once. It goes from
             // row 2, "[second]" slides from row 3 to 2, and b comes back at row 3.
             first.set({a});
             second.set({b, c, d, e});
         },
         {"[first]", "a", "[second]", "b", "c", "d", "e"}, {Kind::removed, Kind::inserted}},
        {"a row of the second part changes", [&](Part &, Part &second) { second.set({c, renamed, e}); },
         {"[first]", "a", "b", "[second]", "c", "d2", "e"}, {Kind::changed}},
        {"the first part empties and loses its header", [&](Part &first, Part &) { first.set({}); },
         {"[second]", "c", "d", "e"}, {Kind::removed}},
        {"every part empties", [&](Part &first, Part &second) {
             second.set({});
             first.set({});
         },
         {}, {Kind::removed}},
        {"an empty part gets its header with its first row",
         [&](Part &first, Part &) {
             // Passing through the empty list drops the header too, so the next call has to bring
             // in both "[first]" and "e".
             first.set({});
             first.set({e});
         },
         {"[first]", "e", "[second]", "c", "d", "e"}, {Kind::removed, Kind::inserted}},
        {"a part resets", [&](Part &first, Part &) { first.reset({e, a}); },
         {"[first]", "e", "a", "[second]", "c", "d", "e"}, {Kind::reset}},
    };    for (const Case &c2 : cases) {
        SCOPED_TRACE(c2.what);
        // In Warning mode the tester only logs what it finds; this catcher turns those messages
        // into something the case can fail on.
        MessageCatcher failures("qt.modeltest");
        Part first;
        Part second;
        first.set({a, b});
        second.set({c, d, e});
        SidebarRowsModel rows({{&first, QStringLiteral("first")}, {&second, QStringLiteral("second")}});
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Warning);
        ViewStandIn view(rows);
        ASSERT_EQ(shown(view, rows.rowCount()), (QStringList{"[first]", "a", "b", "[second]", "c", "d", "e"}));

        c2.change(first, second);

        EXPECT_EQ(shown(view, rows.rowCount()), c2.names);
        EXPECT_TRUE(view.matchesModel());
        EXPECT_TRUE(view.faults.isEmpty()) << view.faults.join('\n').toStdString();
        EXPECT_TRUE(failures.messages().isEmpty()) << failures.messages().join('\n').toStdString();
        EXPECT_EQ(view.kindsSeen(), c2.kinds);
        // Every row answers its part's name as its section, whatever the
        // part keeps under that name.
        QHash<int, QByteArray> roles = first.roleNames();
        roles.remove(roles.key("section"));
        roles.insert(SidebarRowsModel::rowKindRole, "rowKind");
        roles.insert(SidebarRowsModel::sectionRole, "section");
        EXPECT_EQ(rows.roleNames(), roles);
    }
}

} // namespace
