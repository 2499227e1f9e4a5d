/*
 * Checks the quick-open line from the typed text to the list of imlets. The first test covers
 * parsing alone, which splits a text into a verb, a term and a mark for stopping everything. The
 * next ones search a store in which two imlets really run, since stop, restart and port searches
 * depend on live runs. The last loads a registry of links that never run, to pin the order of
 * equal names and the limit on a list's length.
 */
#include "QuickOpenSearch.h"

#include "ManagedRun.h"
#include "RegistryStore.h"

#include "support/FreePort.h"
#include "support/ListenerSandbox.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

namespace {

using QuickOpenSearch::Verb;

// Keeps the order of the records, so comparing names also checks how the results are sorted.
QStringList namesOf(const QList<ProjectRecord> &records)
{
    QStringList names;
    for (const ProjectRecord &record : records)
        names << record.name;
    return names;
}

// Works on its own copy of the record. An empty opening becomes no value, which means never
// opened, and not an empty text that would have to be read as a time.
ProjectRecord stamped(ProjectRecord record, const QString &updated, const QString &opened = QString())
{
    record.updatedAt = updated;
    record.lastOpenedAt = opened.isEmpty() ? std::optional<QString>() : std::optional<QString>(opened);
    return record;
}

// Each call makes a new id, while both times are the same for every record. Unless stamped()
// changes them, the dates cannot decide an order.
ProjectRecord linkImlet(const QString &name, LaunchKind kind, const QString &target)
{
    return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Other"), QString(),
                         LaunchAction{kind, target}, std::nullopt, std::nullopt, false,
                         QStringLiteral("2025-03-01T09:00:00.000Z"), QStringLiteral("2025-03-01T09:00:00.000Z"));
}

// A verb ends at exactly one space, and what follows is the term as it stands. In "stop  all" the
// first space ends the verb and " all" is left over, which is not "all", so nothing is stopped by
// it. Spaces and tabs around the whole text are dropped first, but a line break is kept.
TEST(QuickOpenParseTest, ReadsVerbsTermsAndStopAll)
{
    struct Row {
        const char *catches;
        QString text;
        // No value unless the first word is a whole verb. The text, trimmed, is then all term, so
        // "stops" and "log" are searched for as words.
        std::optional<Verb> verb;
        QString term;
        bool stopAll;
    };
    const Row rows[] = {
        {"stop all", "stop all", Verb::stop, "", true},
        {"stop all in capitals", "Stop All", Verb::stop, "", true},
        {"stop everything shouted", "STOP EVERYTHING", Verb::stop, "", true},
        {"stop all among spaces", "  stop all  ", Verb::stop, "", true},
        {"tab around stop all", "\tstop all\t", Verb::stop, "", true},
        {"two spaces make a term", "stop  all", Verb::stop, " all", false},
        {"a verb alone", "restart", Verb::restart, "", false},
        {"a verb with trailing spaces", "logs   ", Verb::logs, "", false},
        {"term keeps its case", "STOP Web", Verb::stop, "Web", false},
        {"term of a port", "restart 5173", Verb::restart, "5173", false},
        {"start is its own verb", "start api", Verb::start, "api", false},
        {"verb glued to a word", "stopall", std::nullopt, "stopall", false},
        {"verb with a letter more", "stops", std::nullopt, "stops", false},
        {"verb cut short", "log", std::nullopt, "log", false},
        {"not a verb", "show x", std::nullopt, "show x", false},
        {"tab is no separator", "stop\tweb", std::nullopt, "stop\tweb", false},
        {"plain text trimmed", "  web  ", std::nullopt, "web", false},
        {"line break stays", "web\n", std::nullopt, "web\n", false},
    };
    for (const Row &row : rows) {
        const QuickOpenSearch::Query parsed = QuickOpenSearch::parse(row.text);
        EXPECT_EQ(parsed.verb, row.verb) << row.catches;
        EXPECT_EQ(parsed.term, row.term) << row.catches;
        EXPECT_EQ(parsed.stopAll, row.stopAll) << row.catches;
    }
    EXPECT_EQ(QuickOpenSearch::verbFrom("logs"), Verb::logs);
    // parse() accepts "STOP", so ignoring case is its own doing and not something to expect from
    // verbFrom().
    EXPECT_EQ(QuickOpenSearch::verbFrom("Logs"), std::nullopt) << "raw values match case and all";
}

// Five imlets in a store of their own, two of them running for real: a web
// server that listens on a port, and a script that only sleeps.
class QuickOpenSearchTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        // Chosen at run time, so the expected lists have to build their port searches from this
        // value.
        port = freeLoopbackPort();
        webshop = stamped(bashImlet("webshop", kServeOnPort, port), "2025-03-10T09:00:00.000Z");
        api = stamped(bashImlet("api gateway", "exec sleep 60\n"), "2025-03-09T09:00:00.000Z");
        // Updated on 8 March but opened on 1 March, to show that an opening counts before an
        // update even when it is older. With a blank line the worker therefore comes after docs,
        // which was never opened and counts by its update on 7 March.
        worker = stamped(bashImlet("worker", "exec sleep 60\n"), "2025-03-08T09:00:00.000Z",
                         "2025-03-01T09:00:00.000Z");
        // Has "web" only in its address, so a search for it finds docs after the imlets that carry
        // the word in their names.
        docs = stamped(linkImlet("docs", LaunchKind::url, "https://docs.example.com/web"),
                       "2025-03-07T09:00:00.000Z");
        // The capital matters: "Web notes" and "webshop" score the same for "web", and W comes
        // before w by code point.
        notes = stamped(linkImlet("Web notes", LaunchKind::file, path("notes/today.md")),
                        "2025-03-06T09:00:00.000Z", "2025-03-09T12:00:00.000Z");
        storeWith({webshop, api, worker, docs, notes});
        store->open(webshop, true);
        store->open(api, true);
        // Opening returns before the server listens, and a search by port finds nothing until it
        // does. The script has no port to wait for, so below it is enough that it runs.
        ASSERT_TRUE(waitUntil([&] { return isLiveOn(webshop.id, port); })) << store->errorMessage().toStdString();
        ASSERT_TRUE(store->isRunning(api.id));
    }

    // Asks for at most 8, more than the five imlets here, so no result goes missing because of the
    // limit.
    QStringList results(const QString &text) const
    {
        return namesOf(QuickOpenSearch::results(text, *store, 8));
    }

    int port = 0;
    ProjectRecord webshop, api, worker, docs, notes;
};

// The searches change nothing in the store, so all rows share one set of runs, which are slow to
// start. A plain search sorts by score and then by name, while a verb keeps the store's order: for
// "logs e" all three command imlets match, and sorting by name would have put "api gateway" first.
TEST_F(QuickOpenSearchTest, EachFormOfTheLineListsItsImletsInOrder)
{
    const QString p = QString::number(port);
    struct Row {
        const char *catches;
        QString text;
        QStringList names;
    };
    const Row rows[] = {
        {"blank: running first, then the most recently opened or updated", "",
         {"webshop", "api gateway", "Web notes", "docs", "worker"}},
        {"spaces only read as blank", "   ", {"webshop", "api gateway", "Web notes", "docs", "worker"}},
        {"equal scores by code point, capitals first", "web", {"Web notes", "webshop", "docs"}},
        {"a later word", "gateway", {"api gateway"}},
        {"a port a run listens on", p, {"webshop"}},
        {"a port with its colon", ":" + p, {"webshop"}},
        {"stop lists the running in the store's order", "stop", {"webshop", "api gateway"}},
        {"the verb is read in any case, its term in any case", "STOP Web", {"webshop"}},
        {"restart by port", "restart " + p, {"webshop"}},
        {"start never lists a running imlet, a link or a file", "start", {"worker"}},
        {"start finds nothing running", "start web", {}},
        {"logs lists every command imlet", "logs", {"webshop", "api gateway", "worker"}},
        {"verb ties keep the store's order, not the names'", "logs e", {"webshop", "api gateway", "worker"}},
        {"stop all lists nothing", "stop all", {}},
        {"stop everything lists nothing", "  STOP EVERYTHING ", {}},
        {"stop with two spaces searches", "stop  api", {"api gateway"}},
        {"a verb glued on is a plain search", "stopall", {}},
        {"not a verb", "show web", {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(results(row.text), row.names) << row.catches << " (" << row.text.toStdString() << ")";
}

TEST_F(QuickOpenSearchTest, StoppedImletsLeaveTheVerbsThatNeedARun)
{
    store->stop(webshop.id);
    // stop() only begins the stopping, so the lists are right only once the run has really ended.
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(webshop.id); }));
    EXPECT_EQ(results("stop"), QStringList{"api gateway"});
    EXPECT_EQ(results("restart " + QString::number(port)), QStringList{}) << "a stopped imlet's port is never matched";
    // The webshop can be started again now that it is stopped. The api gateway still runs and
    // stays out.
    EXPECT_EQ(results("start"), (QStringList{"webshop", "worker"}));
}

class QuickOpenLimitTest : public Sandbox
{
protected:
    void TearDown() override
    {
        // The store was started on a registry file in the sandbox, so it has to go first. Left
        // alone it would live until the fixture is destroyed, after TearDown() has run.
        store.reset();
        Sandbox::TearDown();
    }
    std::unique_ptr<RegistryStore> store;
};

TEST_F(QuickOpenLimitTest, NamesTieByCodePointAndNoListHoldsANinth)
{
    // Five names end in "q" and score the same for it, so only the tie rule can order them. The
    // two last ones tell code points from UTF-16 units: U+1F600 is stored as a pair that begins
    // with D83D, which is below FF21, so comparing units would put it first.
    QList<ProjectRecord> records;
    // In the store's order: the names' order is not the one listed.
    for (const QString &name : {QStringLiteral("beta q"), QStringLiteral("alpha q"), QStringLiteral("Beta q"),
                                QStringLiteral("\U0001F600 q"), QStringLiteral("\uFF21 q")})
        records << linkImlet(name, LaunchKind::url, "https://example.com/");
    // Ten more links make fifteen records, and ten of them match "imlet". Both the blank search
    // and that one therefore have more than 8 to choose from, and a list of 8 shows that the limit
    // was applied.
    for (int i = 0; i < 10; ++i)
        records << linkImlet(QStringLiteral("imlet %1").arg(i), LaunchKind::url, "https://example.com/");
    writeRegistry(records);
    store = startedStore(registryPath());

    EXPECT_EQ(namesOf(QuickOpenSearch::plainMatches("q", *store, 8)),
              (QStringList{"Beta q", "alpha q", "beta q", "\uFF21 q", "\U0001F600 q"}))
        << "code points, not UTF-16 units: U+FF21 comes before U+1F600";
    EXPECT_EQ(QuickOpenSearch::plainMatches("", *store, 8).size(), 8);
    EXPECT_EQ(QuickOpenSearch::plainMatches("imlet", *store, 8).size(), 8);
    // An empty term shuts nothing out, so the empty list comes from the kind alone.
    EXPECT_EQ(QuickOpenSearch::verbMatches(Verb::logs, "", *store, 8).size(), 0) << "links are not command imlets";
}

} // namespace
