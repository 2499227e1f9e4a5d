/*
 * Creates the project page's QML controls in an offscreen window, drives them with synthetic mouse
 * clicks and checks what they show and what they ask of the desktop. The usual test hands a file
 * name and initial properties to make(), finds child items through named() and clicks their
 * centres through click(). Clipboard text, opened or revealed files and launched applications land
 * in recorder members, which the test reads afterwards. Menus open, fill and close over several
 * frames, so those steps poll with waitUntil instead of checking at once. TearDown fails the test
 * if any message was caught, so a control that logs a warning fails even when its checks pass.
 */
#include "QmlValues.h"
#include "RegistryStore.h"
#include "RunStateLook.h"
#include "Timestamp.h"
#include "Theme.h"

#include "support/FakeAppInfoSource.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/RecordingClipboard.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingOpener.h"
#include "support/SameColour.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The page's controls, each made on its own in an offscreen window, clicked
// the way the user would, with the desktop replaced by recorders.
class PageControlsTest : public Sandbox
{
protected:
    void TearDown() override
    {
        // Joining the messages puts their full text into the failure output, not just the fact
        // that there were some.
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        // The theme is one object for the whole process, so a test that ends in dark mode, or
        // fails halfway through it, would otherwise change the colours the next test sees.
        Theme::shared().setDark(false);
        Sandbox::TearDown();
    }

    // Loads a control from the "app/" folder and places it at (10, 10). A failed load is recorded
    // here with the engine's errors and gives null, so callers assert the result before using it.
    // Tests that make several controls delete each one before the next, since they would all lie
    // at the same spot.
    QQuickItem *make(const QString &file, const QVariantMap &properties)
    {
        QQuickItem *item = host.add(QStringLiteral("app/") + file, properties, QPointF(10, 10));
        EXPECT_TRUE(item) << host.errors().join('\n').toStdString();
        return item;
    }
    // Several items may share a name. The first one found wins, which the gallery test relies on
    // to get a single chevron out of many controls. No match gives null.
    static QQuickItem *named(QQuickItem *root, const char *name)
    {
        const QList<QQuickItem *> found = itemsNamed(root, QString::fromLatin1(name));
        return found.isEmpty() ? nullptr : found.first();
    }
    // The event goes to the window, not to the item, so whatever lies at that point receives it
    // and a disabled control can refuse it as it would a real pointer. A null item ends this
    // helper with a fatal failure, but the calling test carries on.
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        // The centre is worked out in the item's own coordinates and then mapped to the scene: an
        // 80 by 20 control at (10, 10) is clicked at (50, 20).
        QTest::mouseClick(&host.window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // A menu is a popup, which is a QObject but not a QQuickItem, so named() can't find it and the
    // object tree is searched instead.
    static QObject *menuOf(QQuickItem *root) { return root->findChild<QObject *>(QStringLiteral("splitButtonMenu")); }
    // Reads the entries by index without opening the menu. Headings count as entries too, so an
    // index in this list is the one chooseMenuItem() takes.
    static QStringList menuTitles(QQuickItem *root)
    {
        QStringList titles;
        QObject *menu = menuOf(root);
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem *item = nullptr;
            // The type in Q_RETURN_ARG has to match what the menu's itemAt returns; on a mismatch
            // the call fails and the pointer stays null.
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
            titles << item->property("text").toString();
        }
        return titles;
    }
    // Opens the menu with its chevron and clicks the item, as the user does.
    void chooseMenuItem(QQuickItem *root, int index)
    {
        click(named(root, "splitButtonChevron"));
        QObject *menu = menuOf(root);
        // A popup is visible as soon as it starts to open, but "opened" turns true once its enter
        // transition has ended, when the items no longer move under the pointer.
        ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        ASSERT_TRUE(item);
        // The menu's list takes in items it was given while closed a frame
        // after opening.
        const auto *list = menu->property("contentItem").value<QQuickItem *>();
        // While the list itself is still the direct parent, the item has not been placed among the
        // rows, and a click would be aimed at the wrong spot.
        ASSERT_TRUE(waitUntil([&] { return item->parentItem() != list; }));
        click(item);
        // Waiting for the menu to go lets a test choose a second item straight away: the next
        // chevron click then opens the menu again instead of meeting one that is still closing.
        EXPECT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
    }

    // Members are destroyed in reverse order, so the window and the controls in it go first while
    // the recorders and the message catcher still exist.
    MessageCatcher catcher;
    RecordingClipboard clipboard;
    RecordingOpener opener;
    RecordingLauncher launcher;
    FakeAppInfoSource apps;
    // The window must be large enough for every clicked point to fall inside it; the widest size
    // set here is 400, starting at x = 10.
    ItemHost host{QSize(640, 520)};
};

TEST_F(PageControlsTest, TabButtonsShowCountDotAndRefuseWhileDisabled)
{
    struct Row {
        // Names the row in failure messages, since all rows run through the same checks.
        const char *catches;
        QVariantMap properties;
        bool countShown;
        bool dotShown;
        bool clickable;
    };
    // QML receives the run state as a plain number, so the enum value is converted before it goes
    // into the property map.
    const int live = RunStateLook::number(RunState::live);
    const Row rows[] = {
        {"plain tab", {}, false, false, true},
        {"count of zero shows no number", {{"count", 0}}, false, false, true},
        {"count shows after the title", {{"count", 4}}, true, false, true},
        {"dot of a live run", {{"dotState", live}}, false, true, true},
        {"disabled tab", {{"isEnabled", false}, {"disabledHelp", "Start it first"}}, false, false, false},
    };
    for (const Row &row : rows) {
        QVariantMap properties = row.properties;
        properties.insert("title", "Output");
        QQuickItem *tab = make(QStringLiteral("DetailTabButton.qml"), properties);
        ASSERT_TRUE(tab) << row.catches;
        EXPECT_EQ(named(tab, "detailTabCount")->isVisible(), row.countShown) << row.catches;
        EXPECT_EQ(named(tab, "detailTabDot")->isVisible(), row.dotShown) << row.catches;
        // The comparison is exact: a disabled tab must be dimmed to 0.4, and an enabled one must
        // not be dimmed at all.
        EXPECT_EQ(tab->opacity(), row.clickable ? 1.0 : 0.4) << row.catches;
        // The spy has to be connected before the click, because it counts just the signals sent
        // from then on.
        QSignalSpy triggered(tab, SIGNAL(triggered()));
        click(tab);
        EXPECT_EQ(triggered.count(), row.clickable ? 1 : 0) << row.catches;
        // The help text explains why the tab can't be used, so a tab that can be clicked must have
        // an empty tooltip.
        EXPECT_EQ(tab->property("tooltip").toString(), row.clickable ? QString() : QStringLiteral("Start it first"))
            << row.catches;
        delete tab;
    }
}

// Pins the numbers behind the enum names as QML sees them. Reordering the cases, or no longer
// exposing the enum to QML, fails here.
TEST_F(PageControlsTest, ViewsNameTheTabsByTheirCases)
{
    QQmlComponent component(&host.engine());
    component.setData("import QtQuick\nimport Imlet\nQtObject {\n"
                      "    property var tabs: [DetailTab.overview, DetailTab.output, DetailTab.sessions]\n}\n",
                      QUrl());
    // create() hands the object over to its caller, so the unique_ptr has to delete it. Null means
    // the snippet didn't compile, and errorString() says why.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("tabs").toList(), (QVariantList{0, 1, 2}));
}

TEST_F(PageControlsTest, InfoFieldsCopyAndRevealWhatTheyAreGiven)
{
    const QString file = writeFile(QStringLiteral("Projects/notes/README.md"), "# Notes\n");
    QQuickItem *field = make(QStringLiteral("InfoField.qml"),
                             {{"icon", "folder"}, {"title", "Core files"}, {"value", "~/Projects/notes"},
                              {"copies", "~/Projects/notes"}, {"reveals", "~/Projects/notes/README.md"}});
    ASSERT_TRUE(field);
    // No layout sizes the field here, so it gets a width by hand before its buttons are located
    // and clicked.
    field->setWidth(400);
    EXPECT_EQ(named(field, "infoFieldValue")->property("text"), QStringLiteral("~/Projects/notes"));
    EXPECT_TRUE(sameColour(named(field, "infoFieldValue")->property("color").value<QColor>(), Theme::shared().text()));
    QQuickItem *copy = named(field, "infoFieldCopy");
    QQuickItem *reveal = named(field, "infoFieldReveal");
    click(copy);
    // The copied text is exactly what was given, tilde included, whereas the revealed path below
    // is expanded to the full path that writeFile() returned.
    EXPECT_EQ(clipboard.copied, QStringList{QStringLiteral("~/Projects/notes")});
    click(reveal);
    EXPECT_EQ(opener.revealed, QStringList{file});
    delete field;

    // Without a value, a copy or a reveal: "Not set" and no buttons.
    field = make(QStringLiteral("InfoField.qml"),
                 {{"icon", "doc"}, {"title", "Launches"}, {"value", ""}, {"plainValue", true}});
    ASSERT_TRUE(field);
    field->setWidth(400);
    EXPECT_EQ(named(field, "infoFieldValue")->property("text"), QStringLiteral("Not set"));
    EXPECT_FALSE(named(field, "infoFieldCopy")->isVisible());
    EXPECT_FALSE(named(field, "infoFieldReveal")->isVisible());
    // The placeholder uses the secondary colour, so it can be told apart from a real value, which
    // the first half of the test expects in the normal text colour.
    EXPECT_TRUE(sameColour(named(field, "infoFieldValue")->property("color").value<QColor>(),
                           Theme::shared().secondaryText()));
    delete field;
}

TEST_F(PageControlsTest, ALongValueIsCutInTheMiddleToTwoLines)
{
    // 11 + 200 + 7 = 218 characters without a space, far more than two lines of a 300 wide field
    // can hold.
    const QString longPath = QStringLiteral("~/Projects/") + QString(200, QLatin1Char('x')) + QStringLiteral("/end.md");
    QQuickItem *field = make(QStringLiteral("InfoField.qml"),
                             {{"icon", "folder"}, {"title", "Core files"}, {"value", longPath}});
    ASSERT_TRUE(field);
    field->setWidth(300);
    QQuickItem *value = named(field, "infoFieldValue");
    // The text is shortened some time after the width is set, so the test waits until it differs
    // from the full path.
    ASSERT_TRUE(waitUntil([&] { return value->property("text").toString() != longPath; }));
    const QString shown = value->property("text").toString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("~/Projects/"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/end.md"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("…")));
    // The half pixel allows for rounding. With a line height of 16 the limit is 32.5, so a third
    // line, at 48, would fail.
    EXPECT_LE(value->height(), 2 * value->property("lineHeight").toReal() + 0.5);
    // Exactly two lines: a value cut shorter than it needs to be fails as well.
    EXPECT_EQ(value->property("lineCount").toInt(), 2);
}

TEST_F(PageControlsTest, FlowLayoutWrapsOnlyWhatDoesNotFit)
{
    QQuickItem *flow = make(QStringLiteral("FlowLayout.qml"), {});
    ASSERT_TRUE(flow);
    // Drawing a frame gives pending layout work its chance to run before sizes are read. An empty
    // layout must take up no room at all.
    host.grab();
    EXPECT_EQ(flow->implicitHeight(), 0);
    EXPECT_EQ(flow->implicitWidth(), 0);

    QQmlComponent block(&host.engine());
    block.setData("import QtQuick\nRectangle { color: \"steelblue\" }", QUrl());
    // The size is set before the item joins the layout, so the layout never sees it with a width
    // of zero.
    const auto add = [&](qreal width, qreal height) {
        auto *item = qobject_cast<QQuickItem *>(block.create());
        item->setSize(QSizeF(width, height));
        item->setParentItem(flow);
        return item;
    };
    flow->setWidth(100);
    // 40 + 8 + 52 is exactly 100: the second stays in the first row.
    QQuickItem *a = add(40, 20);
    QQuickItem *b = add(52, 30);
    // Too wide for any row: one of its own, and the next item starts another.
    QQuickItem *c = add(150, 10);
    QQuickItem *d = add(10, 10);
    host.grab();
    EXPECT_EQ(a->position(), QPointF(0, 0));
    // x is the first item's 40 plus the gap of 8.
    EXPECT_EQ(b->position(), QPointF(48, 0));
    // The first row is as tall as its tallest item, 30, and the same gap of 8 lies between rows,
    // which gives 38.
    EXPECT_EQ(c->position(), QPointF(0, 38));
    // 38 + 10 + 8 = 56: the narrow item doesn't fit beside the one that is 150 wide.
    EXPECT_EQ(d->position(), QPointF(0, 56));
    // 56 + 10 = 66, with no gap after the last row.
    EXPECT_EQ(flow->implicitHeight(), 66);
}

TEST_F(PageControlsTest, SplitButtonsRunTheirActionAndOpenTheirMenu)
{
    for (const bool iconOnly : {false, true}) {
        QQuickItem *split = make(QStringLiteral("SplitButton.qml"),
                                 {{"title", "Editor"}, {"systemImage", "curlybraces"}, {"iconOnly", iconOnly},
                                  {"help", "Open the project folder in your editor"}});
        ASSERT_TRUE(split);
        QQuickItem *title = named(split, "compactLabelTitle");
        EXPECT_EQ(title->isVisible(), !iconOnly);
        // Without a visible title the button's name would be lost, so the icon-only form puts it
        // in front of the help text.
        EXPECT_EQ(split->property("mainHelp").toString(),
                  iconOnly ? QStringLiteral("Editor: Open the project folder in your editor")
                           : QStringLiteral("Open the project folder in your editor"));
        QSignalSpy triggered(split, SIGNAL(triggered()));
        click(named(split, "splitButtonMain"));
        EXPECT_EQ(triggered.count(), 1);
        click(named(split, "splitButtonChevron"));
        EXPECT_TRUE(waitUntil([&] { return menuOf(split)->property("opened").toBool(); }));
        // Still one: opening the menu must not run the main action as well.
        EXPECT_EQ(triggered.count(), 1);
        QMetaObject::invokeMethod(menuOf(split), "close");
        delete split;
    }
}

TEST_F(PageControlsTest, OpenSplitButtonOffersTheAppsForTheFile)
{
    const QString notes = writeFile(QStringLiteral("Projects/notes.md"), "# Notes\n");
    // The fake source knows nothing by itself: the file needs a type, and the type needs its
    // applications, before the button asks for them.
    apps.setFileType(notes, QStringLiteral("text/markdown"));
    apps.setApps(QStringLiteral("text/markdown"),
                 {FakeAppInfoSource::app("org.gnome.TextEditor.desktop", "Text Editor", "org.gnome.TextEditor"),
                  FakeAppInfoSource::app("code.desktop", "Visual Studio Code")});
    const ProjectRecord record(QUuid::createUuid(), QStringLiteral("Notes"), "", "Other", QStringLiteral("~/Projects"),
                               LaunchAction{LaunchKind::file, QStringLiteral("~/Projects/notes.md")}, std::nullopt,
                               std::nullopt, false, timestampNow(), timestampNow());
    // The registry file has to exist before the store starts, as the store takes the project from
    // it.
    writeRegistry({record});
    // The button gets a raw pointer to this store, so the store must outlive it; the button is
    // deleted at the end of the test, before the store goes.
    const std::unique_ptr<RegistryStore> store = startedStore(registryPath());

    QQuickItem *button = make(QStringLiteral("OpenSplitButton.qml"),
                              {{"store", QVariant::fromValue(store.get())}, {"project", QmlValues::record(record)}});
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("help"), QStringLiteral("Open the file"));
    QSignalSpy triggered(button, SIGNAL(triggered()));
    click(named(button, "splitButtonMain"));
    EXPECT_EQ(triggered.count(), 1);
    // The main part just signals; opening the file is left to whoever listens, so nothing may have
    // been launched yet.
    EXPECT_TRUE(launcher.launches.isEmpty());

    // The applications arrive after the button is made. Three entries are the heading plus two
    // applications.
    ASSERT_TRUE(waitUntil([&] { return menuTitles(button).size() == 3; }));
    EXPECT_EQ(menuTitles(button), (QStringList{"Open With", "Text Editor", "Visual Studio Code"}));
    // Index 0 is the heading and 1 the first application, so 2 is the second one.
    chooseMenuItem(button, 2);
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0].entry, QStringLiteral("/usr/share/applications/code.desktop"));
    EXPECT_EQ(launcher.launches[0].uris, QList<QUrl>{QUrl::fromLocalFile(notes)});
    delete button;
}

TEST_F(PageControlsTest, AddressPillCopiesAndSaysSoForAMoment)
{
    QQuickItem *pill = make(QStringLiteral("AddressPill.qml"),
                            {{"title", "notes.md"}, {"systemImage", "doc"}, {"help", "Copy ~/notes.md"},
                             {"copyText", home() + "/notes.md"}, {"copyMenuTitle", "Copy Path"}});
    ASSERT_TRUE(pill);
    EXPECT_EQ(menuTitles(pill), QStringList{"Copy Path"});
    click(named(pill, "splitButtonMain"));
    EXPECT_EQ(clipboard.copied, QStringList{home() + "/notes.md"});
    // The title changes within the click itself, so no wait is needed here, while the change back
    // below takes time.
    EXPECT_EQ(named(pill, "compactLabelTitle")->property("text"), QStringLiteral("Copied"));
    EXPECT_TRUE(waitUntil([&] { return !pill->property("copied").toBool(); }));
    EXPECT_EQ(named(pill, "compactLabelTitle")->property("text"), QStringLiteral("notes.md"));

    // Setting the shared item on a living pill must add the second menu entry without making the
    // pill anew.
    pill->setProperty("sharedItem", QStringLiteral("https://example.com/docs"));
    EXPECT_EQ(menuTitles(pill), (QStringList{"Copy Path", "Send Link…"}));
    chooseMenuItem(pill, 1);
    ASSERT_EQ(opener.opened.size(), 1);
    // Colons and slashes are percent-encoded, so the whole link stays a single value of the body
    // parameter.
    EXPECT_EQ(opener.opened[0].toString(), QStringLiteral("mailto:?body=https%3A%2F%2Fexample.com%2Fdocs"));
    chooseMenuItem(pill, 0);
    // One copy came from the main click earlier and one from the menu.
    EXPECT_EQ(clipboard.copied.size(), 2);
    delete pill;
}

TEST_F(PageControlsTest, GalleryOfEveryControlInBothAppearances)
{
    const QString notes = writeFile(QStringLiteral("Projects/notes.md"), "# Notes\n");
    apps.setFileType(notes, QStringLiteral("text/markdown"));
    apps.setApps(QStringLiteral("text/markdown"),
                 {FakeAppInfoSource::app("org.gnome.TextEditor.desktop", "Text Editor", "accessories-text-editor"),
                  FakeAppInfoSource::app("code.desktop", "Visual Studio Code")});
    const ProjectRecord record(QUuid::createUuid(), QStringLiteral("Notes"), "", "Other", QStringLiteral("~/Projects"),
                               LaunchAction{LaunchKind::file, QStringLiteral("~/Projects/notes.md")}, std::nullopt,
                               std::nullopt, false, timestampNow(), timestampNow());
    writeRegistry({record});
    const std::unique_ptr<RegistryStore> store = startedStore(registryPath());
    // Each round builds the gallery afresh under its theme and saves to file names of its own, so
    // the dark pictures don't overwrite the light ones.
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        QQuickItem *gallery =
            host.add(QUrl::fromLocalFile(QStringLiteral(IMLET_SOURCE_DIR "/tests/qml/PageControlsGallery.qml")),
                     {{"store", QVariant::fromValue(store.get())},
                      {"project", QmlValues::record(record)},
                      {"liveState", RunStateLook::number(RunState::live)}});
        ASSERT_TRUE(gallery) << host.errors().join('\n').toStdString();
        host.grab();
        host.saveScreenshot(dark ? QStringLiteral("page-controls-dark.png") : QStringLiteral("page-controls-light.png"));

        // The "Open" menu with its heading and applications.
        QQuickItem *open = named(gallery, "splitButtonChevron");
        // The chevron sits two levels below the control that owns the menu, and menuOf() searches
        // downwards, so the search has to start from the grandparent.
        ASSERT_TRUE(waitUntil([&] { return menuTitles(open->parentItem()->parentItem()).size() == 3; }));
        click(open);
        QObject *menu = menuOf(open->parentItem()->parentItem());
        ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
        host.grab();
        host.saveScreenshot(dark ? QStringLiteral("page-controls-menu-dark.png")
                                 : QStringLiteral("page-controls-menu-light.png"));
        QMetaObject::invokeMethod(menu, "close");
        // The menu must be fully gone before its gallery is deleted and the next round starts.
        ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
        delete gallery;
    }
}

}
