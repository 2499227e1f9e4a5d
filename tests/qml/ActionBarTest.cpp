/*
 * Drives the action bar in a real window: a test page holds several versions of the bar, from wide
 * to compact, and shows the one that fits. The fixture prepares a fake editor and a fake
 * command-line tool, each test stores its imlets and builds a page state for one of them, and the
 * page gets raw pointers to that state and the store. The tests resize the window, read back which
 * bar was chosen, and click through its menus and popovers. Geometry is valid only after the
 * window has been drawn, which is why grabs stand between a change and its measurement.
 */
#include "Defaults.h"
#include "ExternalApps.h"
#include "ManagedRun.h"
#include "PhoneShare.h"
#include "ProjectDetailState.h"
#include "RegistryStore.h"
#include "ShellQuote.h"
#include "Theme.h"
#include "Timestamp.h"
#include "support/FakeApps.h"
#include "support/FreePort.h"
#include "support/RecordingClipboard.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

const QString kClaudeID = QStringLiteral("1b4e28ba-2fa1-41d2-883f-0016d3cca427");

// The bar placed on a page the way the overview places it, in a real window,
// over a running bash imlet with a session and over a file imlet.
class ActionBarTest : public ListenerSandbox
{
protected:
    // The base class goes first because writeFile and path need its folder. The editor is
    // installed as a desktop entry and then chosen by that entry's file name, so the two strings
    // "code.desktop" must stay equal.
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        writeFile(".local/bin/claude", "#!/bin/bash\nexit 0\n", 0755);
        apps = std::make_unique<FakeApps>(path("apps"));
        apps->addEntry("code.desktop", "Visual Studio Code");
        // The start scripts still find the system's programs.
        qputenv("PATH", (apps->binFolder() + ":/usr/bin:/bin").toLocal8Bit());
        Defaults::shared().setValue(ExternalApps::editorKey, "code.desktop");
    }
    void TearDown() override
    {
        // Any message the catcher collected while the test ran fails it here, and the joined text
        // is printed as the reason.
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        // The theme is shared by the whole process, so a test that turned it dark would otherwise
        // change the ones after it.
        Theme::shared().setDark(false);
        // The fake applications were set up inside the sandbox's folder, so they go before the
        // base class takes the sandbox down.
        apps.reset();
        ListenerSandbox::TearDown();
    }

    // The caller must keep the state alive as long as the page, which holds only a pointer to it.
    // Null means that the page could not be made, and the failure has already been recorded.
    QQuickItem *candidates(ProjectDetailState &state)
    {
        const QUrl file = QUrl::fromLocalFile(QStringLiteral(IMLET_SOURCE_DIR "/tests/qml/ActionBarCandidates.qml"));
        // Compiled once on its own so that a mistake in the QML is reported with its text before
        // the page is built.
        QQmlComponent check(&host.engine(), file);
        if (check.isError()) {
            ADD_FAILURE() << check.errorString().toStdString();
            return nullptr;
        }
        QQuickItem *page =
            host.add(file,
                     {{"pageState", QVariant::fromValue(&state)}, {"store", QVariant::fromValue(store.get())}});
        EXPECT_TRUE(page) << host.errors().join('\n').toStdString();
        return page;
    }
    std::unique_ptr<ProjectDetailState> stateFor(const ProjectRecord &record)
    {
        // The page state is given its store before the ID, so that there is a store to look the
        // record up in. The record must already have been stored.
        auto state = std::make_unique<ProjectDetailState>();
        state->setStore(store.get());
        state->setProjectID(record.id);
        return state;
    }
    // The page itself names the bar it chose; null comes back when the property holds no item.
    static QQuickItem *shownBar(QQuickItem *page) { return page->property("shown").value<QQuickItem *>(); }
    // Clicks the middle of the item in scene coordinates, so the item must be laid out and not
    // covered. A null item fails the test, but the assertion only leaves this helper and the
    // calling test goes on.
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        QTest::mouseClick(&host.window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Declared before the host so that it is already listening when the QML engine is made and is
    // destroyed after it.
    MessageCatcher catcher;
    std::unique_ptr<FakeApps> apps;
    ItemHost host{QSize(1200, 200)};
};

// At each width the page shows the widest bar that fits in one row, and
// wraps the most compact one when none does; the bar it shows never runs
// past the page.
TEST_F(ActionBarTest, ThePageShowsTheFirstBarThatFitsAtEachWidth)
{
    const int port = freeLoopbackPort();
    ProjectRecord app = bashImlet("Weather Station", kServeOnPort, port);
    SessionEntry chat;
    chat.id = "chat";
    chat.provider = "claude";
    chat.sessionID = kClaudeID;
    chat.addedAt = chat.updatedAt = timestampNow();
    chat.summary = "Added the forecast";
    app.sessions = QList<SessionEntry>{chat};
    storeWith({app});
    store->start(app);
    // The bar depends on the state of the run, so the page is built only once the server's address
    // is known. The run itself can still be missing in the first rounds.
    ASSERT_TRUE(waitUntil([&] {
        const ManagedRun *run = store->run(app.id);
        return run && run->detectedURL();
    }));
    auto state = stateFor(app);
    QQuickItem *page = candidates(*state);
    ASSERT_TRUE(page);

    struct Row {
        int width;
        const char *shot;
    };
    // The widths have to fall from row to row, because the check on the chosen bar compares each
    // row with the one before.
    const Row rows[] = {{1200, "action-bar-1200.png"}, {900, "action-bar-900.png"}, {700, "action-bar-700.png"},
                        {500, "action-bar-500.png"}};
    // Lower than any index, so the first row passes whatever bar it shows.
    int previous = -1;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.width);
        // Both are needed: the page is not tied to the window's size here, and its own width
        // decides which bar fits.
        host.window().resize(row.width, 200);
        page->setWidth(row.width);
        // The rows are laid out when the window is next drawn.
        host.grab();
        const int chosen = page->property("chosen").toInt();
        QQuickItem *bar = shownBar(page);
        ASSERT_TRUE(bar);
        EXPECT_TRUE(bar->isVisible());
        // Bars are numbered from the widest, so the index may stay or grow as the page narrows but
        // must not fall.
        EXPECT_GE(chosen, previous) << "a narrower page never shows a wider bar";
        previous = chosen;
        // The page keeps 36 pixels free on each side, so a width of 1200 leaves 1128 for the bar
        // and 500 leaves 428.
        const qreal room = row.width - 72;
        // Indices 0 to 3 are the one-row bars, which are 32 pixels high. Index 4 is the last
        // resort that wraps, and it is right only if its one-row width really exceeds the room.
        if (chosen < 4) {
            EXPECT_LE(bar->implicitWidth(), room);
            EXPECT_EQ(bar->height(), 32) << "one row";
        } else {
            EXPECT_GT(bar->implicitWidth(), room) << "nothing fitted in one row";
            EXPECT_GT(bar->height(), 32) << "wrapped over rows";
            // The bar's own width says nothing about wrapped buttons, so the right edge of each
            // visible one is measured on the page. At 500 pixels it may reach 464, with half a
            // pixel allowed for rounding.
            for (QQuickItem *child : bar->findChild<QQuickItem *>("actionBarFlow")->childItems()) {
                if (child->isVisible()) {
                    EXPECT_LE(child->mapToItem(page, QPointF(child->width(), 0)).x(), row.width - 36 + 0.5)
                        << child->objectName().toStdString();
                }
            }
        }
        host.grab();
        host.saveScreenshot(QString::fromLatin1(row.shot));
    }
    EXPECT_EQ(page->property("chosen").toInt(), 4) << "500 pixels hold no one-row bar of a running imlet";

    // The shown bar's buttons work; those of the hidden ones take no part,
    // so Ctrl+Return is nobody's but the shown bar's.
    QSignalSpy launched(page, SIGNAL(launched()));
    // A shortcut reaches only the active window, and activation is up to the window system, so it
    // is waited for.
    host.window().requestActivate();
    ASSERT_TRUE(waitUntil([&] { return host.window().isActive(); }));
    QTest::keyClick(&host.window(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return launched.count() == 1; }));
    QSignalSpy edited(page, SIGNAL(edited()));
    QQuickItem *bar = shownBar(page);
    // value(0) gives null when nothing has that name, which click then reports instead of
    // crashing.
    click(itemsNamed(bar, "actionBarMore").value(0));
    QObject *menu = bar->findChild<QObject *>("actionBarMoreMenu");
    ASSERT_TRUE(menu && waitUntil([&] { return menu->property("opened").toBool(); }));
    QStringList shownTitles;
    QQuickItem *edit = nullptr;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem *entry = nullptr;
        // The menu's type is not available to C++ here, so its entries are fetched through the
        // meta-object system.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
        shownTitles << entry->property("text").toString();
        if (entry->property("text").toString() == "Edit Imlet…")
            edit = entry;
    }
    // The empty string is the divider, an entry without text. Comparing the whole list also fixes
    // the order.
    EXPECT_EQ(shownTitles, (QStringList{"Show in Files", "Add to App Menu…", "Restart", "Change Port…",
                                        "Show Log File", "", "Edit Imlet…", "Remove from Imlet…"}));
    host.saveScreenshot("action-bar-more-menu.png");
    const auto *list = menu->property("contentItem").value<QQuickItem *>();
    // An entry that is still a direct child of the list has not reached its place in the scrolled
    // content. Clicking earlier would aim at the wrong spot.
    ASSERT_TRUE(waitUntil([&] { return edit && edit->parentItem() != list; }));
    click(edit);
    EXPECT_EQ(edited.count(), 1);
    // The next click goes to the bar, and an open menu would take it instead.
    ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));

    // The session button's drop-down, dividers and all, copies the resume
    // command of the imlet's session.
    RecordingClipboard clipboard;
    QQuickItem *session = itemsNamed(bar, "actionBarAISession").value(0);
    ASSERT_TRUE(session);
    // Looked up inside the session button, because the name belongs to a general split button that
    // may occur elsewhere in the bar.
    click(itemsNamed(session, "splitButtonChevron").value(0));
    QObject *drop = session->findChild<QObject *>("splitButtonMenu");
    ASSERT_TRUE(drop && waitUntil([&] { return drop->property("opened").toBool(); }));
    QQuickItem *copy = nullptr;
    QStringList dropTitles;
    for (int i = 0; i < drop->property("count").toInt(); ++i) {
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(drop, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
        dropTitles << entry->property("text").toString();
        if (entry->property("text").toString() == "Copy Resume Command")
            copy = entry;
    }
    EXPECT_EQ(dropTitles.first(), "Open in Codex");
    EXPECT_EQ(dropTitles.at(1), "") << "a divider";
    const auto *dropList = drop->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(waitUntil([&] { return copy && copy->parentItem() != dropList; }));
    host.saveScreenshot("action-bar-session-menu.png");
    click(copy);
    // The command first changes into the imlet's folder and then resumes by session ID. Both parts
    // are quoted for the shell, so the expected text has to go through the same quoting.
    EXPECT_EQ(clipboard.copied, QStringList{"cd " + shellQuoted(app.projectPath) + " && claude --resume " + shellQuoted(kClaudeID)});

    // "Open on iPhone…" opens the shown bar's popover alone, with the
    // imlet's share in it, and closing it clears the page's field.
    qputenv("IMLET_PHONE_ADDRESS", "127.0.0.1");
    // check() gives access to a replaceable function. The exchange installs one that answers false
    // and keeps the earlier one, which has to be put back because it is shared by the process.
    const NetworkSafety::Check safety = std::exchange(NetworkSafety::check(), [] { return false; });
    state->setProperty("showingPhone", true);
    // Every bar on the page has a popover of this name, the hidden bars included, so the visible
    // ones are counted instead of taking the first one found.
    const QList<QObject *> popovers = page->findChildren<QObject *>("actionBarPhonePopover");
    const auto shownCount = [&] {
        return std::count_if(popovers.begin(), popovers.end(),
                             [](QObject *popover) { return popover->property("visible").toBool(); });
    };
    ASSERT_TRUE(waitUntil([&] { return shownCount() > 0; }));
    EXPECT_EQ(shownCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return store->phoneShares().contains(app.id); }));
    // The contents exist once, although there are several popovers that could hold them.
    EXPECT_EQ(page->findChildren<QObject *>("phoneSharePopover").size(), 1);
    QObject *code = page->findChild<QObject *>("phoneQRCode");
    ASSERT_TRUE(code);
    EXPECT_TRUE(waitUntil([&] { return code->property("status").toInt() == 1; })) << "the link's code is drawn";
    host.grab();
    host.saveScreenshot("action-bar-phone-popover.png");
    NetworkSafety::check() = safety;
    qunsetenv("IMLET_PHONE_ADDRESS");
    // Closing has to travel back through the binding: the popover goes away and the page state's
    // field must turn false by itself.
    for (QObject *popover : page->findChildren<QObject *>("actionBarPhonePopover"))
        QMetaObject::invokeMethod(popover, "close");
    EXPECT_TRUE(waitUntil([&] { return !state->property("showingPhone").toBool(); }));

    // The server is a real process, so the test waits until it has ended before the sandbox is
    // cleared.
    store->stop(app.id);
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(app.id); }));
}

// The file bar in dark mode at the width of a narrow page, where the level
// takes the titles off only the buttons it names.
TEST_F(ActionBarTest, AFileBarDropsTitlesLevelByLevel)
{
    Theme::shared().setDark(true);
    // The name has 39 characters, too long for the pill. It is shortened in the middle to 30: the
    // first 15, an ellipsis and the last 14, so the extension stays readable.
    const QString file = writeFile("Documents/Quarterly report draft for the board.md", "# Report\n");
    const ProjectRecord notes(QUuid::createUuid(), "Report", "", "Codex", path("Documents"),
                              LaunchAction{LaunchKind::file, file}, std::nullopt, std::nullopt, false, timestampNow(),
                              timestampNow());
    storeWith({notes});
    auto state = stateFor(notes);
    QQuickItem *page = candidates(*state);
    ASSERT_TRUE(page);

    // Each level is narrower than the one before, and the titles that stay
    // are the ones the level keeps.
    qreal wider = 1e9;
    // These are the four one-row bars, looked up by name whether or not the page shows them.
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        QQuickItem *bar = itemsNamed(page, QStringLiteral("bar%1").arg(level)).value(0);
        ASSERT_TRUE(bar);
        // Strictly narrower: a level that saved no width would never be the first to fit.
        EXPECT_LT(bar->implicitWidth(), wider);
        wider = bar->implicitWidth();
        // A title counts as shown only if the button and its label exist and the label is not
        // reduced to its icon. A missing button therefore reads as a dropped title.
        const auto titleShown = [&](const char *button) {
            QQuickItem *found = itemsNamed(bar, QString::fromLatin1(button)).value(0);
            QQuickItem *title = found ? itemsNamed(found, "compactLabelTitle").value(0) : nullptr;
            return title && !title->parentItem()->property("iconOnly").toBool();
        };
        // Level 0 keeps all three titles, level 1 gives up the one for the file manager, level 2
        // also the editor's and level 3 the last of them.
        EXPECT_EQ(titleShown("actionBarShowInFiles"), level < 1);
        EXPECT_EQ(titleShown("actionBarEditor"), level < 2);
        EXPECT_EQ(titleShown("actionBarAIFile"), level < 3);
        EXPECT_EQ(itemsNamed(bar, "actionBarPill").value(0)->property("title").toString(),
                  "Quarterly repor…r the board.md");
    }
    host.window().resize(700, 200);
    page->setWidth(700);
    host.grab();
    host.saveScreenshot("action-bar-file-dark-700.png");
}


// The page measures bars it keeps hidden; a hidden bar that reported less
// than it needs would be chosen where it does not fit, and the choice would
// flip with its own hiding.
TEST_F(ActionBarTest, AHiddenBarKeepsItsWidth)
{
    QDir().mkpath(path("Projects/tools"));
    const ProjectRecord folder(QUuid::createUuid(), "Tools", "", "Codex", path("Projects/tools"),
                               LaunchAction{LaunchKind::folder, path("Projects/tools")}, std::nullopt, std::nullopt,
                               false, timestampNow(), timestampNow());
    const QString file = writeFile("Documents/notes.md", "# Notes\n");
    const ProjectRecord notes(QUuid::createUuid(), "Notes", "", "Codex", path("Documents"),
                              LaunchAction{LaunchKind::file, file}, std::nullopt, std::nullopt, false, timestampNow(),
                              timestampNow());
    storeWith({folder, notes});
    // The two kinds of imlet, a folder and a file, are both tried.
    for (const ProjectRecord &record : {folder, notes}) {
        SCOPED_TRACE(record.name.toStdString());
        auto state = stateFor(record);
        // The bar stands alone here, without the page that normally picks it, so nothing but this
        // test changes its visibility.
        QQuickItem *bar = host.add("app/ActionBar.qml", {{"pageState", QVariant::fromValue(state.get())},
                                                         {"store", QVariant::fromValue(store.get())}});
        ASSERT_TRUE(bar) << host.errors().join('\n').toStdString();
        host.grab();
        const qreal shown = bar->implicitWidth();
        // Guards the comparison below, which an empty bar of width 0 would pass as well.
        EXPECT_GT(shown, 200);
        bar->setVisible(false);
        host.grab();
        // Exact equality is meant: even a small difference could move the choice at a width where
        // the bar just fits.
        EXPECT_EQ(bar->implicitWidth(), shown);
        // The bar points to the state, which ends with this round of the loop, so the bar has to
        // go first.
        delete bar;
    }
}

}
