/*
 * Works the real settings window over the sandbox's own settings file, autostart folder and tool
 * folders. `open` shows the window and waits until it is exposed, while `restart` drops it and
 * reads the settings from the file again, so what it then shows was really stored. Static helpers
 * find items by name, scroll the General page and click or choose; tests compare the controls with
 * `Defaults`, with files on disk or with a recorded request to open a link. The tray check,
 * windows, settings and theme are shared by the process, so their set-up and reset belong
 * together.
 */
#include "AppWindows.h"
#include "Autostart.h"
#include "CommandBus.h"
#include "DesktopEntry.h"
#include "Defaults.h"
#include "GeneralSettingsState.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "Theme.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SettingsWindowTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // The function reads `trayShown` each time it is called, so a test can change the answer
        // before it opens the window. It holds a pointer to the fixture and therefore must not
        // stay set after the test.
        GeneralSettingsState::setTrayCheck([this] { return trayShown; });
        store = startedStore(registryPath());
        setUpQmlEngine(engine);
        AppWindows::shared().setUp(&engine, store.get());
    }

    void TearDown() override
    {
        // Called with nulls, this makes `AppWindows` give up the engine and the store before
        // either of them is destroyed.
        AppWindows::shared().setUp(nullptr, nullptr);
        GeneralSettingsState::setTrayCheck(nullptr);
        Theme::shared().setDark(false);
        // The offscreen platform cannot raise a window it brings to the front.
        QStringList messages = catcher.messages();
        // Takes out just this one text, whole and exact; any other message still fails the test.
        messages.removeAll(QStringLiteral("This plugin does not support raise()"));
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        Sandbox::TearDown();
    }

    // Can return a window that already exists. A failed wait is reported here, but the pointer is
    // returned even so, and it may be null, which is why callers assert on it.
    QQuickWindow *open()
    {
        AppWindows::shared().show("settings");
        QQuickWindow *window = AppWindows::shared().existing("settings");
        EXPECT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
        return window;
    }

    // As after a restart: the settings read from the file again, the
    // window made anew.
    QQuickWindow *restart()
    {
        // The windows are set up again, so pointers from an earlier `open` are no longer to be
        // used; callers take the one returned here.
        AppWindows::shared().setUp(&engine, store.get());
        // Writes pending changes to the file before the reload. In the other order, a value not
        // yet written could be missing from what is read back.
        Defaults::shared().sync();
        Defaults::reload();
        return open();
    }

    // The page on screen: the one of the four that is visible.
    static std::string shownPage(QQuickWindow *window)
    {
        // Names each visible page, so two pages shown together, or none, differ from the single
        // name a test expects.
        QStringList shown;
        for (const char *name : {"generalPage", "profilePage", "shortcutsPage", "safetyPage"}) {
            if (visible(window, name))
                shown << name;
        }
        return shown.join(',').toStdString();
    }

    static bool visible(QQuickWindow *window, const char *name)
    {
        // One visible item of that name is enough, and a name that is not found counts as not
        // visible.
        const QList<QQuickItem *> found = itemsNamed(window->contentItem(), name);
        return std::any_of(found.begin(), found.end(), [](QQuickItem *item) { return item->isVisible(); });
    }

    static QQuickItem *named(QQuickWindow *window, const QString &name)
    {
        return itemNamed(window->contentItem(), name);
    }

    static void screenshot(QQuickWindow *window, const QString &name)
    {
        // Saves a picture only when the folder is set in the environment; otherwise the call does
        // nothing.
        if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty())
            window->grabWindow().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
    }

    // Brings `item` into the page's view, so a click lands on it.
    static void scrollTo(QQuickWindow *window, QQuickItem *item)
    {
        // Works on the General page only. On a page without a flickable it returns and leaves the
        // view where it is.
        QQuickItem *page = named(window, "generalPage");
        QQuickItem *flickable = page ? page->property("contentItem").value<QQuickItem *>() : nullptr;
        if (!flickable)
            return;
        const QPointF inContent = item->mapToItem(flickable->property("contentItem").value<QQuickItem *>(), {0, 0});
        // Kept from going below zero when the content is shorter than the view, because
        // `std::clamp` needs its upper limit to be no less than its lower one.
        const qreal maxY = std::max(0.0, flickable->property("contentHeight").toReal() - flickable->height());
        // Leaves 100 pixels above the item where there is room. With content 1200 high in a view
        // of 500, the limit is 700: an item at 650 scrolls to 550, one at 60 stays at 0 and one at
        // 1100 stops at 700.
        flickable->setProperty("contentY", std::clamp(inContent.y() - 100, 0.0, maxY));
        // Gives the scene a moment to take up the new position, as the click that follows is
        // worked out from where the item then is.
        QTest::qWait(20);
    }

    static void click(QQuickWindow *window, QQuickItem *item)
    {
        scrollTo(window, item);
        // Aims 12 pixels in from the left edge, at half height, so the click lands on the near end
        // of the item however wide it is laid out.
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(12, item->height() / 2)).toPoint());
    }

    // Picks an entry by its title, so tests do not depend on the order of the list. A title that
    // is not listed fails the test and leaves the picker as it was.
    static void choose(QQuickWindow *window, const QString &picker, const QString &title)
    {
        QQuickItem *box = named(window, picker + "Box");
        ASSERT_TRUE(box) << picker.toStdString();
        const QVariantList entries = box->property("model").toList();
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].toMap().value("title").toString() == title) {
                box->setProperty("currentIndex", i);
                // Setting the index from code does not send the signal that a user's choice does,
                // so it is sent by hand; without it the control would show the entry but store
                // nothing.
                QMetaObject::invokeMethod(box, "activated", Q_ARG(int, i));
                return;
            }
        }
        ADD_FAILURE() << picker.toStdString() << " lists no " << title.toStdString();
    }

    static QString shownChoice(QQuickWindow *window, const QString &picker)
    {
        QQuickItem *box = named(window, picker + "Box");
        return box ? box->property("currentText").toString() : QStringLiteral("<none>");
    }

    // A switch that is not found reads as off, so an expected "off" alone does not prove that the
    // switch is there.
    static bool isOn(QQuickWindow *window, const QString &name)
    {
        QQuickItem *toggle = named(window, name);
        return toggle && toggle->property("checked").toBool();
    }

    bool trayShown = true;
    MessageCatcher catcher;
    std::unique_ptr<RegistryStore> store;
    // Declared after the store and so destroyed before it: nothing the engine still holds can
    // outlive the store.
    QQmlEngine engine;
};

TEST_F(SettingsWindowTest, ThePageShownIsTheStoredTab)
{
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(540, 580));
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(shownPage(window), "generalPage") << "nothing stored opens General";

    // Written while the window is open, from anywhere.
    Defaults::shared().setValue("settingsTab", "safety");
    EXPECT_TRUE(waitUntil([&] { return shownPage(window) == "safetyPage"; }));
    EXPECT_FALSE(visible(window, "doneButton")) << "the tab has no Done button";

    CommandBus::shared().post("Imlet.showSettingsTab", QString("profile"));
    EXPECT_TRUE(waitUntil([&] { return shownPage(window) == "profilePage"; }));
    // A number in place of a page name has to be ignored. Nothing is expected to happen, so there
    // is no condition to wait for, and a short fixed pause stands in for one.
    CommandBus::shared().post("Imlet.showSettingsTab", 3);
    QTest::qWait(50);
    EXPECT_EQ(shownPage(window), "profilePage") << "a command without a text picks nothing";

    // A click on a tab is stored, so it is there after a restart.
    QQuickItem *shortcutsTab = named(window, "tab-shortcuts");
    ASSERT_TRUE(shortcutsTab);
    // The tab has to be clicked rather than set, since it is the click that is expected to store
    // the key read below.
    QTest::mouseClick(window, Qt::LeftButton, {}, shortcutsTab->mapToScene(QPointF(10, 10)).toPoint());
    EXPECT_TRUE(waitUntil([&] { return shownPage(window) == "shortcutsPage"; }));
    EXPECT_EQ(Defaults::shared().stringValue("settingsTab"), "shortcuts");
    window = restart();
    EXPECT_EQ(shownPage(window), "shortcutsPage");

    // Asked for with a page while it is open: it comes to the front on it.
    AppWindows::shared().showSettings("general");
    EXPECT_TRUE(waitUntil([&] { return shownPage(window) == "generalPage"; }));
}

// Another Imlet (or the helper) writes the settings file; the open window
// follows once the file shows it.
TEST_F(SettingsWindowTest, APageChosenByAnotherProcessShows)
{
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    // Writes the settings out first, so the script has a file to change and no pending write is
    // left to cover its result.
    Defaults::shared().sync();
    const QString file = Defaults::shared().filePath();
    // The script drops the old line, adds the new one and puts in the section heading if it is
    // missing. `grep` reports failure when it passes no line on, which would end the script under
    // `set -e`, hence the `|| true`. The result is written beside the file and moved over it, so a
    // reader never meets a half-written one.
    const QString script = writeFile("write-tab.sh",
                                     "#!/bin/bash\nset -e\n"
                                     "grep -v '^settingsTab=' \"$1\" > \"$1.new\" || true\n"
                                     "printf 'settingsTab=safety\\n' >> \"$1.new\"\n"
                                     "grep -q '^\\[General\\]' \"$1.new\" || sed -i '1i [General]' \"$1.new\"\n"
                                     "mv \"$1.new\" \"$1\"\n",
                                     0755);
    ASSERT_EQ(QProcess::execute(script, {file}), 0);
    // Nothing in this process has changed the setting, so the page can only switch once the change
    // to the file has been noticed.
    EXPECT_TRUE(waitUntil([&] { return shownPage(window) == "safetyPage"; })) << readFile(file).toStdString();
}

// Each control writes its key with its value at once; a restart shows each
// state again.
TEST_F(SettingsWindowTest, EachGeneralControlWritesItsKeyAndIsThereAfterARestart)
{
    QQuickWindow *window = open();
    ASSERT_TRUE(window);

    // An empty settings file: the defaults.
    struct Shown {
        const char *control;
        QString value; // "on"/"off" for a switch, else the picker's title
    };
    // The expected value tells which kind of control it is: "on" and "off" are read from a switch,
    // other texts from a picker. The trace names the control, as a failure inside the loop would
    // otherwise not show which row it was.
    const auto check = [&](const std::vector<Shown> &expected) {
        for (const Shown &row : expected) {
            SCOPED_TRACE(row.control);
            if (row.value == "on" || row.value == "off")
                EXPECT_EQ(isOn(window, row.control), row.value == "on");
            else
                EXPECT_EQ(shownChoice(window, row.control), row.value);
        }
    };
    check({{"openAtLogin", "off"},
           {"showMenuBarIcon", "on"},
           {"notifyOnFailure", "on"},
           {"keepAwakeWhileRunning", "on"},
           {"quitBehavior", "Ask every time"},
           {"galleryView", "Previews"},
           {"outputMode", "Clean"},
           {"appearance", "Dark"},
           {"showPreviews", "on"}});

    struct Change {
        const char *control;
        QString choice; // empty: click the switch
        const char *key;
        QString stored;
    };
    // Control and key can differ: "quitBehavior" is stored as "quitWithRunning". The gallery view
    // changes twice, and the second choice, "list", is the one that has to be there after the
    // restart.
    const std::vector<Change> changes{
        {"showMenuBarIcon", {}, "showMenuBarIcon", "false"},
        {"notifyOnFailure", {}, "notifyOnFailure", "false"},
        {"keepAwakeWhileRunning", {}, "keepAwakeWhileRunning", "false"},
        {"quitBehavior", "Keep them running in the background", "quitWithRunning", "background"},
        {"galleryView", "Icons", "galleryViewMode", "icons"},
        {"galleryView", "List", "galleryViewMode", "list"},
        {"outputMode", "Full", "outputMode", "full"},
        {"appearance", "Light", "appearance", "light"},
        {"showPreviews", {}, "showPreviews", "false"},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.control);
        // An empty choice stands for a switch, which is clicked once. Those listed here start as
        // on, so each of them ends as "false".
        if (change.choice.isEmpty()) {
            QQuickItem *toggle = named(window, change.control);
            ASSERT_TRUE(toggle);
            click(window, toggle);
        } else {
            choose(window, change.control, change.choice);
        }
        // Read without a wait, since the value has to be stored by the time the click or choice
        // returns. As text, a stored switch gives "true" or "false".
        EXPECT_EQ(Defaults::shared().value(change.key).toString(), change.stored);
    }
    EXPECT_FALSE(Defaults::shared().contains("skipQuitConfirmation")) << "the older switch is left alone";
    screenshot(window, "settings-general-light");

    // Changed elsewhere (the tray's own switch) after a click here: shown.
    Defaults::shared().setValue("showMenuBarIcon", true);
    EXPECT_TRUE(waitUntil([&] { return isOn(window, "showMenuBarIcon"); }));
    // Turned off again, because the check after the restart expects this switch to be off.
    Defaults::shared().setValue("showMenuBarIcon", false);

    window = restart();
    check({{"showMenuBarIcon", "off"},
           {"notifyOnFailure", "off"},
           {"keepAwakeWhileRunning", "off"},
           {"quitBehavior", "Keep them running in the background"},
           {"galleryView", "List"},
           {"outputMode", "Full"},
           {"appearance", "Light"},
           {"showPreviews", "off"}});
}

// Without a tray "background" would leave nothing on screen; an older
// "skip the question" answer reads as "stop".
TEST_F(SettingsWindowTest, TheQuitPickerOffersWhatThisDesktopCanShow)
{
    // Both answers are given before the window opens, so the picker is built with them and does
    // not have to follow a change.
    trayShown = false;
    Defaults::shared().setValue("skipQuitConfirmation", true);
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    QQuickItem *box = named(window, "quitBehaviorBox");
    ASSERT_TRUE(box);
    QStringList titles;
    for (const QVariant &entry : box->property("model").toList())
        titles << entry.toMap().value("title").toString();
    // Two entries where a desktop with a tray also gets "Keep them running in the background".
    EXPECT_EQ(titles, (QStringList{"Ask every time", "Stop them and quit"}));
    EXPECT_EQ(shownChoice(window, "quitBehavior"), "Stop them and quit");
}

TEST_F(SettingsWindowTest, OpenAtLoginIsTheAutostartEntry)
{
    const QString entry = path(".config/autostart/imlet.desktop");
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    QQuickItem *toggle = named(window, "openAtLogin");
    ASSERT_TRUE(toggle);

    // The file is looked for right after the click; the switch has to make and delete it without a
    // delay.
    click(window, toggle);
    ASSERT_TRUE(QFileInfo::exists(entry));
    EXPECT_TRUE(DesktopEntry::read(entry)->value("Exec").value_or(QString()).endsWith("--autostart"));
    EXPECT_TRUE(isOn(window, "openAtLogin"));
    click(window, toggle);
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(isOn(window, "openAtLogin"));

    // A file where the folder belongs: the change is refused, and the switch
    // shows what is really there.
    QDir(path(".config/autostart")).removeRecursively();
    writeFile(".config/autostart", "in the way", 0644);
    click(window, toggle);
    // The click asked for on, yet the switch has to stay off, as no entry could be written.
    EXPECT_FALSE(isOn(window, "openAtLogin"));
    EXPECT_TRUE(visible(window, "loginError"));
    EXPECT_EQ(named(window, "loginError")->property("text").toString(),
              "The system didn't allow this change. You can also turn it on in your desktop's settings.");
    screenshot(window, "settings-general-login-refused");
    // Clears the way, so the same click now succeeds in creating the folder and the entry.
    QFile::remove(path(".config/autostart"));
    click(window, toggle);
    EXPECT_TRUE(isOn(window, "openAtLogin"));
    EXPECT_FALSE(visible(window, "loginError")) << "a success takes the refusal away";

    // Switched off in the desktop's settings meanwhile: read again when the
    // page shows.
    writeFile(".config/autostart/imlet.desktop",
              "[Desktop Entry]\nType=Application\nName=Imlet\nExec=x --autostart\nHidden=true\n", 0644);
    // Goes to another page and back, since the entry was changed on disk without the window being
    // told. `Hidden=true` makes a desktop treat an autostart entry as deleted, so the file exists
    // and the switch still has to be off.
    Defaults::shared().setValue("settingsTab", "profile");
    ASSERT_TRUE(waitUntil([&] { return shownPage(window) == "profilePage"; }));
    Defaults::shared().setValue("settingsTab", "general");
    ASSERT_TRUE(waitUntil([&] { return shownPage(window) == "generalPage"; }));
    EXPECT_FALSE(isOn(window, "openAtLogin"));

    // ... and when the window opens again.
    writeFile(".config/autostart/imlet.desktop",
              "[Desktop Entry]\nType=Application\nName=Imlet\nExec=x --autostart\n", 0644);
    // The same entry without the hidden line. The window has to be gone from the screen before
    // `open`, or it would not be shown afresh and the entry would not be read again.
    window->close();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    window = open();
    ASSERT_TRUE(window);
    EXPECT_TRUE(waitUntil([&] { return isOn(window, "openAtLogin"); }));
}

TEST_F(SettingsWindowTest, ContactSupportWritesToTheSupportAddress)
{
    // In place before the click, so the request to open the link is recorded and can be examined.
    RecordingOpener opener;
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    QQuickItem *button = named(window, "contactSupport");
    ASSERT_TRUE(button);
    EXPECT_EQ(named(window, "supportText")->property("text").toString(),
              "Questions or a problem? Write to " + GeneralSettingsState::supportAddress() + ".");
    click(window, button);
    ASSERT_EQ(opener.opened.size(), 1);
    const QUrl mail = opener.opened.first();
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(mail.path(), GeneralSettingsState::supportAddress());
    // The query is percent-encoded inside the link; it is fully decoded here so that spaces and
    // line breaks can be compared as written.
    const QUrlQuery query(mail);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Imlet support");
    // Three line breaks come first, which leaves room to write above the line that begins with the
    // application's name.
    EXPECT_TRUE(query.queryItemValue("body", QUrl::FullyDecoded).startsWith("\n\n\nImlet "));
}

// The AI tools rows over a home of the test's: a tool that appeared while the
// window was closed shows when it opens again, and its button installs.
TEST_F(SettingsWindowTest, TheAIToolsRowsFollowTheToolsAndInstallTheSkill)
{
    // Sets the variables for this test only. The destructor clears them on every way out,
    // including an assertion that returns early, so later tests do not inherit the folders.
    struct Variables {
        Variables(const QString &tools, const QString &copies)
        {
            qputenv("IMLET_TOOLS_HOME", tools.toUtf8());
            qputenv("IMLET_SKILLS_DIR", copies.toUtf8());
        }
        ~Variables()
        {
            qunsetenv("IMLET_TOOLS_HOME");
            qunsetenv("IMLET_SKILLS_DIR");
        }
    } variables(path("tools"), path("copies"));
    // Lays out the skill copies that an install takes its files from, one set for each tool.
    for (const char *tool : {"claude", "codex"}) {
        writeFile(QString("copies/%1/imlet/SKILL.md").arg(tool), "---\nname: imlet\n---\n");
        writeFile(QString("copies/%1/imlet/scripts/imlet.py").arg(tool), "print('imlet')\n", 0755);
    }
    // Looks for the label inside the tool's own row, because the name "status" is not unique to
    // one tool. A missing row gets a text of its own, which the check on "claude" relies on.
    const auto status = [](QQuickWindow *window, const char *tool) {
        QQuickItem *row = named(window, QString("aiTool-") + tool);
        QQuickItem *label = row ? itemNamed(row, "status") : nullptr;
        return label ? label->property("text").toString() : QStringLiteral("<no row>");
    };

    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    EXPECT_EQ(status(window, "claudeCode"), "Not on this computer");
    EXPECT_EQ(status(window, "codex"), "Not on this computer");
    EXPECT_EQ(status(window, "claude"), "<no row>") << "the chat apps take no skill";

    // The tool's folder is all that is added, and it is enough to move the row from "Not on this
    // computer" to "Not connected".
    QDir().mkpath(path("tools/.claude"));
    window->close();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    window = open();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return status(window, "claudeCode") == "Not connected"; }));
    QQuickItem *button = itemNamed(named(window, "aiTool-claudeCode"), "skillButton");
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_EQ(button->property("text").toString(), "Install");
    click(window, button);
    // The row has to say "Ready" as soon as the click returns, and the next line confirms that the
    // file really is in the tool's folder.
    EXPECT_EQ(status(window, "claudeCode"), "Ready");
    EXPECT_TRUE(QFileInfo::exists(path("tools/.claude/skills/imlet/SKILL.md")));
    EXPECT_FALSE(visible(window, "aiToolsError"));
}

// Each tab as it looks, light and dark; General once more scrolled down a
// window at a time, so every section is seen.
TEST_F(SettingsWindowTest, Pictures)
{
    for (const bool dark : {false, true}) {
        // The theme is set before the window is made, so the pictures show it from the first
        // frame.
        Theme::shared().setDark(dark);
        const QString tone = dark ? "dark" : "light";
        QQuickWindow *window = open();
        ASSERT_TRUE(window);
        for (const char *tab : {"general", "profile", "shortcuts", "safety"}) {
            Defaults::shared().setValue("settingsTab", tab);
            // A fixed pause, long enough for the page to change and be drawn before its picture is
            // taken.
            QTest::qWait(50);
            screenshot(window, QString("settings-%1-%2").arg(tab, tone));
        }
        Defaults::shared().setValue("settingsTab", "general");
        QTest::qWait(50);
        QQuickItem *flickable = named(window, "generalPage")->property("contentItem").value<QQuickItem *>();
        ASSERT_TRUE(flickable);
        const qreal end = flickable->property("contentHeight").toReal() - flickable->height();
        int part = 0;
        // Steps down 40 pixels less than a view, so neighbouring pictures overlap and nothing is
        // cut in two. With content 1200 high in a view of 500, `end` is 700 and `y` takes 0, 460
        // and 920; the last is held to 700, which gives three parts that reach the bottom.
        for (qreal y = 0; y < end + flickable->height(); y += flickable->height() - 40) {
            flickable->setProperty("contentY", std::min(y, end));
            QTest::qWait(50);
            screenshot(window, QString("settings-general-%1-part%2").arg(tone).arg(++part));
        }
        // Set up again so that the next round's `open` makes a new window for the other theme.
        AppWindows::shared().setUp(&engine, store.get());
    }
}

} // namespace
