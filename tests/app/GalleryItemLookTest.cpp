/*
 * Checks what an imlet shows as a card, a tile and a list row, through the free functions of
 * GalleryItemLook. Most tests build an Input from a record, the facts of a run and a fixed now,
 * then compare the texts, symbols and menus that come back, with no store or process involved. The
 * first test is one wide table that asks all three views about the same Input, so a change in one
 * view shows up beside the others. Later tests take up addresses, badges, ages, stage tints and
 * link symbols; the one for tints reads real image files and therefore runs in a sandbox.
 */
#include "GalleryItemLook.h"

#include "Symbols.h"
#include "Timestamp.h"

#include "support/Sandbox.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace GalleryItemLook;

namespace {

// Both the records' dates and the now in each Input come from this value. A real clock in either
// place would make the expected ages drift.
const QDateTime kNow(QDate(2025, 6, 10), QTime(12, 0), Qt::UTC);
const QUrl kAddress(QStringLiteral("http://127.0.0.1:5173/"));

// Created 30 days and updated 3 days before kNow; the second date is where "3 days ago" in the
// tables comes from.
ProjectRecord record(const QString &name, LaunchKind kind, const QString &target,
                     const QString &source = QStringLiteral("Claude Code"))
{
    ProjectRecord r(QUuid::createUuid(), name, QString(), source, QStringLiteral("/d/") + name,
                    LaunchAction{kind, target}, std::nullopt, std::nullopt, false,
                    timestampFormatter().string(kNow.addDays(-30)), timestampFormatter().string(kNow.addDays(-3)));
    return r;
}

ProjectRecord command(const QString &name)
{
    return record(name, LaunchKind::command, QStringLiteral("./start.sh"));
}

// isStopping and failed follow from the state, so the facts cannot contradict each other. The
// address is passed separately, since a stopping or ended run can still hold one.
RunFacts runIn(RunState state, std::optional<QUrl> address = {})
{
    RunFacts run;
    run.exists = true;
    run.state = state;
    run.isStopping = state == RunState::stopping;
    run.failed = state == RunState::failed;
    run.detectedURL = std::move(address);
    return run;
}

// isRunning is passed apart from the run because the tables need mixed cases too: running without
// a run, and a failed run on an imlet that runs again.
Input input(ProjectRecord r, RunFacts run = {}, bool isRunning = false, std::optional<int> lastPort = {})
{
    Input in;
    in.record = std::move(r);
    in.run = std::move(run);
    in.isRunning = isRunning;
    in.lastPort = lastPort;
    in.now = kNow;
    return in;
}

// Separators become a dash, so their place in the menu is compared as well.
QStringList titles(const QList<ImletMenu::Item> &items)
{
    QStringList out;
    for (const ImletMenu::Item &item : items)
        out << (item.isSeparator() ? QStringLiteral("—") : item.title);
    return out;
}

// Menus are compared whole, so an item added, dropped or moved in GalleryItemLook has to be
// changed here too.
const QStringList kAppMenu{"Edit Imlet", "Open Details", "Add to App Menu…", "Show in Files", "—",
                           "Add to Favorites"};
const QStringList kLinkMenu{"Edit Imlet", "Open Details", "Add to App Menu…", "—", "Add to Favorites"};
// Differs from kAppMenu by one item, the address in its short form of host and port, placed before
// Show in Files.
const QStringList kRunningMenu{"Edit Imlet",    "Open Details", "Add to App Menu…", "Open 127.0.0.1:5173",
                               "Show in Files", "—",            "Add to Favorites"};

// What one card, tile and row show, side by side.
struct Row {
    const char *what;
    Input in;
    QString subtitle;
    QString pillTitle; // empty: no pill at all
    QString pillSymbol;
    // Has to be false where no pill is shown, because the loop checks it in either case.
    bool pillEnabled;
    QString tooltip;
    QString listStatus;
    QString listTone;
    // Expected for card and tile alike; the loop derives the row's menu from it.
    QStringList cardMenu;
    QString stageAddress;
    QString badge;
};

} // namespace

// One table at a fixed now: every way an imlet can stand, and what each of
// its three views says about it.
TEST(GalleryItemLook, CardTileAndRowAtAFixedNow)
{
    // Two traces: Report.final.PDF gives what follows its last dot, PDF, while README has no dot
    // and falls back to Document. For a running command without an address the stage shows the
    // last port if there is one, 3000 giving "Last on :3000", otherwise "Starting…", or "Running"
    // when there is no run at all.
    const QList<Row> rows{
        {"a command from its source", input(command("Alpha")), "Claude Code · 3 days ago", "Start", "play.fill", true,
         "Start Alpha", "Not running", "", kAppMenu, "", ""},
        {"a document's extension, upper-cased, after the last dot",
         input(record("Report", LaunchKind::file, "/d/Report.final.PDF")), "PDF · 3 days ago", "Open",
         "arrow.up.right", true, "Open Report", "—", "", kAppMenu, "", ""},
        {"a document without extension", input(record("Readme", LaunchKind::file, "/d/README")),
         "Document · 3 days ago", "Open", "arrow.up.right", true, "Open Readme", "—", "", kAppMenu, "", ""},
        {"a link by its host, without Show in Files",
         input(record("Site", LaunchKind::url, "https://www.example.com/a")), "www.example.com · 3 days ago", "Open",
         "arrow.up.right", true, "Open Site", "—", "", kLinkMenu, "www.example.com", ""},
        {"a link that is no address", input(record("Odd", LaunchKind::url, "not a url")), "Link · 3 days ago", "Open",
         "arrow.up.right", true, "Open Odd", "—", "", kLinkMenu, "link", ""},
        {"running at its address", input(command("Web"), runIn(RunState::live, kAddress), true), "127.0.0.1:5173",
         "Stop", "stop.fill", true, "Web is running — click to open it", "127.0.0.1:5173", "live", kRunningMenu,
         "127.0.0.1:5173", "Live"},
        {"stopping keeps the stop symbol and ignores clicks",
         input(command("Web"), runIn(RunState::stopping, kAddress), true), "127.0.0.1:5173", "Stopping", "stop.fill",
         false, "Web is running — click to open it", "Stopping", "busy", kRunningMenu, "127.0.0.1:5173", "Stopping"},
        {"a failed run", input(command("Crash"), runIn(RunState::failed)), "Last run failed", "Start", "play.fill",
         true, "Start Crash", "Failed", "failure", kAppMenu, "", "Failed"},
        {"launch none: no pill, no app-menu item",
         input(record("Idea", LaunchKind::none, QString(), QStringLiteral("Codex"))), "Codex · 3 days ago", "", "",
         false, "Open Idea", "—", "",
         QStringList{"Edit Imlet", "Open Details", "Show in Files", "—", "Add to Favorites"}, "", ""},
        {"no address yet, with the port it had last",
         input(command("Slow"), runIn(RunState::starting), true, 3000), "Claude Code · 3 days ago", "Stop",
         "stop.fill", true, "Slow is running — click to open it", "Starting", "busy", kAppMenu, "Last on :3000",
         "Starting"},
        {"starting without a port", input(command("Slow"), runIn(RunState::starting), true),
         "Claude Code · 3 days ago", "Stop", "stop.fill", true, "Slow is running — click to open it", "Starting",
         "busy", kAppMenu, "Starting…", "Starting"},
        {"counted as running without a run", input(command("Bare"), {}, true), "Claude Code · 3 days ago", "Stop",
         "stop.fill", true, "Bare is running — click to open it", "Running", "live", kAppMenu, "Running", ""},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const Pill p = pill(row.in);
        EXPECT_EQ(cardSubtitle(row.in), row.subtitle);
        EXPECT_EQ(p.shown, !row.pillTitle.isEmpty());
        EXPECT_EQ(p.title, row.pillTitle);
        EXPECT_EQ(p.symbol, row.pillSymbol);
        EXPECT_EQ(p.enabled, row.pillEnabled);
        // Without a pill its stops and help carry no expectation, so they are compared only when
        // it shows.
        if (p.shown) {
            EXPECT_EQ(p.stops, row.in.isRunning);
            // While an imlet is stopping the title reads "Stopping" but the help stays "Stop Web",
            // so the title cannot serve for a running imlet. For an idle one it does: "Start" and
            // "Alpha" give "Start Alpha".
            EXPECT_EQ(p.help, (row.in.isRunning ? QStringLiteral("Stop ") : p.title + QLatin1Char(' '))
                                  + row.in.record.name);
            // A misspelt symbol name would pass the comparison above if the table had the same
            // mistake, so the name is also looked up in Symbols.
            EXPECT_TRUE(Symbols::contains(p.symbol)) << p.symbol.toStdString();
        }
        EXPECT_EQ(tileTooltip(row.in), row.tooltip);
        const ListStatus status = listStatus(row.in);
        EXPECT_EQ(status.text, row.listStatus);
        EXPECT_EQ(status.tone, row.listTone);
        EXPECT_EQ(titles(menu(row.in, MenuOf::card)), row.cardMenu);
        EXPECT_EQ(titles(menu(row.in, MenuOf::tile)), row.cardMenu);
        EXPECT_EQ(stageAddress(row.in), row.stageAddress);
        // The badge is given the run alone and not isRunning. That is why an imlet counted as
        // running without a run has no badge, while its list status says "Running".
        EXPECT_EQ(badge(row.in.run).text, row.badge);
        // The list opens the address from its status cell, never its menu.
        QStringList rowMenu = row.cardMenu;
        // Takes nothing out of a menu without that item, so the same line serves the whole table.
        rowMenu.removeAll(QStringLiteral("Open 127.0.0.1:5173"));
        EXPECT_EQ(titles(menu(row.in, MenuOf::row)), rowMenu);
    }
}

TEST(GalleryItemLook, TheStatusCellOpensOnlyAnAddressOfARunningImlet)
{
    const ListStatus live = listStatus(input(command("Web"), runIn(RunState::live, kAddress), true));
    EXPECT_EQ(live.address, kAddress);
    EXPECT_EQ(live.help, QStringLiteral("Open http://127.0.0.1:5173/"));

    // An ended run still holds the address it found: nothing opens it then.
    RunFacts ended = runIn(RunState::stopped, kAddress);
    // isRunning is false while the run still carries kAddress, so each check below fails if a
    // function goes by the address alone.
    const Input stopped = input(command("Web"), ended, false);
    EXPECT_FALSE(listStatus(stopped).address);
    EXPECT_FALSE(menuAddress(stopped));
    EXPECT_EQ(cardSubtitle(stopped), QStringLiteral("Claude Code · 3 days ago"));
    EXPECT_EQ(stageAddress(stopped), QString());
    EXPECT_TRUE(stageDimmed(stopped));
    EXPECT_EQ(stageDotTone(stopped), QString());
}

TEST(GalleryItemLook, TileBadgesAndTheRunningDot)
{
    struct Case {
        const char *what;
        Input in;
        QString category;
        bool failure;
        QString dot;
    };
    // The failure badge gives way once the imlet runs again, but the dot then takes the tone of
    // the failed run. A state of stopped, or no run at all, still gives a "live" dot as long as
    // isRunning is set.
    const QList<Case> cases{
        {"an app has no badge", input(command("A")), "", false, ""},
        {"a document", input(record("D", LaunchKind::file, "/d/x.pdf")), "doc.fill", false, ""},
        {"a link", input(record("L", LaunchKind::url, "https://a.example/")), "link", false, ""},
        {"a failed run", input(command("F"), runIn(RunState::failed)), "", true, ""},
        {"failed, then running again", input(command("F"), runIn(RunState::failed), true), "", false, "failure"},
        {"a live run", input(command("R"), runIn(RunState::live, kAddress), true), "", false, "live"},
        {"a run whose state computes to stopped", input(command("R"), runIn(RunState::stopped), true), "", false,
         "live"},
        {"running without a run", input(command("R"), {}, true), "", false, "live"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(categoryBadgeSymbol(c.in.record), c.category);
        if (!c.category.isEmpty()) {
            EXPECT_TRUE(Symbols::contains(c.category));
        }
        EXPECT_EQ(showsFailureBadge(c.in), c.failure);
        EXPECT_EQ(nameDotTone(c.in), c.dot);
    }
}

TEST(GalleryItemLook, AgesAreAbbreviatedOnCardsAndWideInTheList)
{
    struct Case {
        // Counted back from kNow; a negative value lies in the future.
        qint64 secondsAgo;
        QString card;
        QString list;
    };
    // Units are cut, not rounded: 200 days are more than six and a half months and read as 6, and
    // 7230 seconds ahead still read as 2 hours. From a day upwards a count of one becomes a word,
    // so 86460 seconds are "yesterday" and 400 days "last year".
    const QList<Case> cases{
        {20, "now", "now"},
        {5 * 60, "5 min. ago", "5 minutes ago"},
        {2 * 3600, "2 hr. ago", "2 hours ago"},
        {86400 + 60, "yesterday", "yesterday"},
        {9 * 86400, "last wk.", "last week"},
        {21 * 86400, "3 wk. ago", "3 weeks ago"},
        {200 * 86400, "6 mo. ago", "6 months ago"},
        {400 * 86400, "last yr.", "last year"},
        {-2 * 3600 - 30, "in 2 hr.", "in 2 hours"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        ProjectRecord r = command("A");
        // The minus turns an age into a date: 300 gives 11:55 on the day of kNow, and -7230 gives
        // 14:00:30.
        r.updatedAt = timestampFormatter().string(kNow.addSecs(-c.secondsAgo));
        EXPECT_EQ(cardSubtitle(input(r)), QStringLiteral("Claude Code · ") + c.card);
        EXPECT_EQ(listUpdated(input(r)), c.list);
    }

    // A date that does not parse is shown as one many years back. Only the ending is compared, so
    // the test does not fix the number of years.
    ProjectRecord unreadable = command("A");
    unreadable.updatedAt = QStringLiteral("last Tuesday");
    EXPECT_TRUE(cardSubtitle(input(unreadable)).endsWith(QStringLiteral(" yr. ago")))
        << cardSubtitle(input(unreadable)).toStdString();
}

class GalleryItemStageTest : public Sandbox
{
protected:
    // QImage picks the file format from the suffix, so the name needs one such as .png. The save
    // is checked with EXPECT because gtest's ASSERT macros do not compile in a function that
    // returns a value.
    QString picture(const QString &name, const QColor &colour)
    {
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = home() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

TEST_F(GalleryItemStageTest, ScenesAndTheirTints)
{
    ProjectRecord folder = record("Tools", LaunchKind::folder, "/d/Tools");
    // The slash at the end must not lead to an empty name: the last part with text in it counts,
    // here "My Tools".
    folder.projectPath = QStringLiteral("~/code/My Tools/");
    EXPECT_EQ(scene(folder), Scene::folder);
    EXPECT_EQ(folderName(folder), QStringLiteral("My Tools"));
    EXPECT_EQ(stageAddress(input(folder)), QString());
    EXPECT_EQ(scene(record("N", LaunchKind::none, {})), Scene::app);
    EXPECT_EQ(scene(record("D", LaunchKind::file, "/d/a.pdf")), Scene::document);

    ProjectRecord blue = command("Blue");
    blue.iconPath = picture(QStringLiteral("blue.png"), QColor(20, 40, 230));
    // Worked through: blue is the largest channel and the spread is 230 - 20 = 210, so the hue is
    // 60 * (4 + (20 - 40) / 210), about 234 degrees or 0.651 of the circle. The tolerance of 0.01
    // is 3.6 degrees.
    EXPECT_NEAR(stageHue(blue), QColor(20, 40, 230).hsvHueF(), 0.01);

    struct Case {
        const char *what;
        std::optional<QString> icon;
    };
    // Grey has equal red, green and blue and so no hue to take, which puts it on the same path as
    // a missing icon.
    const QList<Case> fallBack{
        {"no icon", std::nullopt},
        {"an icon that is no picture", QDir::homePath() + QStringLiteral("/missing.png")},
        {"a grey icon", picture(QStringLiteral("grey.png"), QColor(128, 128, 128))},
    };
    for (const Case &c : fallBack) {
        SCOPED_TRACE(c.what);
        ProjectRecord r = command("Grey");
        r.iconPath = c.icon;
        EXPECT_DOUBLE_EQ(stageHue(r), r.hue());
    }
}

TEST(GalleryItemLook, ALinkWindowShowsItsPreviewOrASymbolForItsHost)
{
    struct Case {
        const char *target;
        QString symbol;
    };
    // A subdomain can share the symbol of its service, as platform.openai.com does with
    // chatgpt.com. An unlisted host and a target that is no address both end at the globe.
    const QList<Case> cases{
        {"https://claude.ai/chat/1", "sparkle"},
        {"https://chatgpt.com/c/1", "bubble.left.and.bubble.right"},
        {"https://platform.openai.com/", "bubble.left.and.bubble.right"},
        {"https://github.com/a/b", "chevron.left.forwardslash.chevron.right"},
        {"https://www.example.com/", "globe"},
        {"not a url", "globe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        Input in = input(record("L", LaunchKind::url, QString::fromLatin1(c.target)));
        // The symbol shows only when no picture is expected, so previews have to be off to see it.
        in.previewsEnabled = false;
        EXPECT_EQ(linkSymbol(in), c.symbol);
        EXPECT_TRUE(Symbols::contains(c.symbol));
        // A link window never dims and never shows a dot, running or not.
        in.run = runIn(RunState::live);
        in.isRunning = true;
        EXPECT_FALSE(stageDimmed(in));
        EXPECT_EQ(stageDotTone(in), QString());

        in.hasCustomLinkImage = true;
        EXPECT_EQ(linkSymbol(in), QString()) << "a picture of the user's own shows";
        // Taken back before previews go on, so the empty symbol that follows can come only from
        // previewsEnabled.
        in.hasCustomLinkImage = false;
        in.previewsEnabled = true;
        EXPECT_EQ(linkSymbol(in), QString());
    }
}
