/*
 * Drives the project editor sheet through its QML items, its ProjectEditorModel and the registry
 * file on disk. The fixture writes a registry of two records, starts a store over it, and
 * openSheet puts a ContentViewState into editing before it creates the sheet with both objects.
 * Tests then change the model or send keys, clicks and drops, and compare item properties, the
 * model or the file. One test swaps the fixture's host for the application's own main window.
 * Messages caught up to TearDown fail the test.
 */
#include "AppWindows.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "QmlEngineSetup.h"
#include "Theme.h"
#include "ThemeController.h"
#include "ProjectEditorModel.h"
#include "RegistryCodec.h"
#include "RegistryFile.h"
#include "RegistryStore.h"
#include "UuidText.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Gives the texts in the order itemsNamed finds the labels, and the tests compare whole lists, so
// a changed order fails them too. isVisible is false for a label inside a hidden parent, which
// keeps such problems out.
QStringList shownProblems(QQuickItem *sheet)
{
    QStringList texts;
    for (QQuickItem *label : itemsNamed(sheet, "problemText"))
        if (label->isVisible())
            texts << label->property("text").toString();
    return texts;
}

// Drags `urls` onto the middle of `item` and drops them there, as a file
// manager does.
void dropOn(QQuickWindow &window, QQuickItem *item, const QList<QUrl> &urls)
{
    // Rendering a frame first lets pending layout settle, so that the point worked out next lies
    // where the item really is.
    window.grabWindow();
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    // The events hold only a pointer to this data. It may live on the stack because sendEvent
    // delivers each event before it returns.
    QMimeData data;
    data.setUrls(urls);
    // Qt Quick picks the items that take part in a drag while enter and move events reach the
    // window; a drop sent alone would find no target.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(&window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(&window, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(&window, &drop);
}

// The sheet as the main window shows it: over a started store, for the
// imlet the window's state presents.
class ProjectEditorSheetTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // Both records name folders that exist, since the first test expects a freshly opened
        // sheet to list no problem at all.
        QDir().mkpath(path("Weather"));
        QDir().mkpath(path("Notes"));
        // A link imlet, because its launch kind is url. The tests rely on that for the link field
        // and the preview, and switch the kind on the editor when they need another one.
        weather = ProjectRecord(QUuid::createUuid(), "Weather", "Forecasts.", "Claude Code", path("Weather"),
                                LaunchAction{LaunchKind::url, "https://weather.example.com", {}}, std::nullopt,
                                std::nullopt, false, "2025-03-14T09:26:53.589Z", "2025-03-14T09:26:53.589Z");
        // A copy with its own id, name and folder. Without the new id the two records would share
        // one, and storedWeather looks records up by id. Its name is there to be collided with.
        ProjectRecord notes = weather;
        notes.id = QUuid::createUuid();
        notes.name = "Notes";
        notes.projectPath = path("Notes");
        writeRegistry({weather, notes});
        store = startedStore(registryPath());
        state = std::make_unique<ContentViewState>();
        state->setStore(store.get());
        host = std::make_unique<ItemHost>(QSize(560, 600));
    }
    void TearDown() override
    {
        // The sheet in the host uses the store and the state, and the state uses the store, so
        // they go in that order. The messages are checked only afterwards, which makes warnings
        // raised while the items are destroyed count as well.
        host.reset();
        state.reset();
        store.reset();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        Sandbox::TearDown();
    }

    // The state is put into editing first, as the sheet is made for what the state presents.
    // `focus` names the part to open at, and empty asks for none. The checks are EXPECTs since
    // gtest's ASSERT cannot be used in a function that returns a value; callers assert on the
    // pointer themselves.
    QQuickItem *openSheet(const QString &focus = QString())
    {
        state->edit(uuidText(weather.id), focus);
        EXPECT_EQ(state->presentation(), "editor");
        QQuickItem *sheet = host->add(QStringLiteral("app/ProjectEditorSheet.qml"),
                                      {{"store", QVariant::fromValue(store.get())},
                                       {"state", QVariant::fromValue(state.get())}});
        EXPECT_TRUE(sheet) << host->errors().join('\n').toStdString();
        return sheet;
    }

    // Gives null when the property holds no such model, so a renamed property shows up as a null
    // editor.
    static ProjectEditorModel *editorOf(QQuickItem *sheet)
    {
        return sheet->property("editor").value<ProjectEditorModel *>();
    }

    // Decodes the file instead of asking the store, so a save counts only once it has reached the
    // disk. If the record is gone an empty one comes back, and the comparison of names fails.
    ProjectRecord storedWeather() const
    {
        const auto decoded = RegistryCodec::decode(readFile(registryPath()));
        for (const ProjectRecord &r : decoded.registry->projects)
            if (r.id == weather.id)
                return r;
        return {};
    }

    // A member and not a local of SetUp, so it is in place from before the store starts until
    // after the host is gone.
    MessageCatcher catcher;
    ProjectRecord weather;
    // Declared in order of use: the state needs the store, and the host's sheet needs both. Left
    // to the destructor they would go in the same reverse order that TearDown follows.
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ContentViewState> state;
    std::unique_ptr<ItemHost> host;
};

TEST_F(ProjectEditorSheetTest, ProblemsShowInTheBottomBarAndKeepSaveOff)
{
    QQuickItem *sheet = openSheet();
    ASSERT_TRUE(sheet);
    ProjectEditorModel *editor = editorOf(sheet);
    ASSERT_TRUE(editor);
    EXPECT_EQ(itemNamed(sheet, "nameField")->property("text").toString(), "Weather");
    EXPECT_TRUE(itemNamed(sheet, "saveButton")->isEnabled());
    EXPECT_TRUE(shownProblems(sheet).isEmpty());
    // A link imlet: the web link field and the preview, no path field.
    EXPECT_TRUE(itemNamed(sheet, "linkField")->isVisible());
    EXPECT_FALSE(itemNamed(sheet, "targetPathField")->isVisible());
    EXPECT_TRUE(itemNamed(sheet, "previewSection")->isVisible());

    // The stored name is "Notes", so this also covers that names differing only in case count as
    // the same. The target lacks its scheme, which gives the second problem.
    editor->setName("notes");
    editor->setTarget("weather.example.com");
    // Rendering a frame lets the sheet catch up with both edits before its labels are read.
    host->grab();
    EXPECT_EQ(shownProblems(sheet), (QStringList{"Another imlet is already called “notes”.",
                                                 "Web addresses need to start with http:// or https://."}));
    EXPECT_FALSE(itemNamed(sheet, "saveButton")->isEnabled());
    host->saveScreenshot("project-editor-problems.png");
    // Set by hand in place of a drag held over the icon. Waiting for an opacity of exactly 1 keeps
    // a half-faded outline out of the picture.
    sheet->setProperty("iconTargeted", true);
    EXPECT_TRUE(waitUntil([&] { return itemNamed(sheet, "iconDropOutline")->opacity() == 1; }));
    host->saveScreenshot("project-editor-drop-hover.png");
    sheet->setProperty("iconTargeted", false);

    // A start script instead: its path field with "~", no preview.
    editor->setName("Weather");
    // With the name back to the stored one, the target's problem is the only one left to expect
    // below.
    editor->setLaunchKind(LaunchKind::command);
    // SetUp makes the Weather folder but no script in it, hence the problem expected below. The
    // field shows the path with "~", so the sandbox's folder has to count as the home folder.
    editor->setTarget(path("Weather/Start Weather.command"));
    host->grab();
    EXPECT_EQ(itemNamed(itemNamed(sheet, "targetPathField"), "pathInput")->property("text").toString(),
              "~/Weather/Start Weather.command");
    EXPECT_FALSE(itemNamed(sheet, "previewSection")->isVisible());
    EXPECT_EQ(shownProblems(sheet), QStringList{"The start script doesn't exist."});
}

TEST_F(ProjectEditorSheetTest, SaveWritesTheRecordAndClosesTheSheet)
{
    QQuickItem *sheet = openSheet();
    ASSERT_TRUE(sheet);
    // `done` is declared in QML and has no C++ member to point at, so the spy needs the string
    // form of the signal.
    QSignalSpy done(sheet, SIGNAL(done()));
    QQuickItem *name = itemNamed(sheet, "nameField");
    name->forceActiveFocus();
    // End puts the cursor behind "Weather"; the typed text then extends the name wherever the
    // cursor was when the field got the focus.
    QTest::keyClick(&host->window(), Qt::Key_End);
    // A std::string is walked because a loop over the bare literal would also type its terminating
    // zero.
    for (const char c : std::string(" Station"))
        QTest::keyClick(&host->window(), c);
    EXPECT_EQ(editorOf(sheet)->name(), "Weather Station");

    clickCentre(host->window(), itemNamed(sheet, "saveButton"));
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(storedWeather().name, "Weather Station");
}

TEST_F(ProjectEditorSheetTest, CancelClosesWithoutSaving)
{
    QQuickItem *sheet = openSheet();
    ASSERT_TRUE(sheet);
    QSignalSpy done(sheet, SIGNAL(done()));
    // Whole bytes are compared, so even a rewrite that changed nothing but a time stamp would be
    // noticed.
    const QByteArray before = readFile(registryPath());
    editorOf(sheet)->setName("Renamed");
    editorOf(sheet)->setFavorite(true);

    clickCentre(host->window(), itemNamed(sheet, "cancelButton"));
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(readFile(registryPath()), before);
}

TEST_F(ProjectEditorSheetTest, ARefusedSaveStaysOpenWithTheReason)
{
    QQuickItem *sheet = openSheet();
    ASSERT_TRUE(sheet);
    QSignalSpy done(sheet, SIGNAL(done()));
    // A second process takes the registry's lock and keeps it, which makes the save below fail.
    // Mode 'a+' creates the lock file when it is not there yet and leaves existing content alone.
    QProcess holder;
    holder.start("python3", {"-c",
                             "import fcntl, sys, time\n"
                             "with open(sys.argv[1], 'a+') as lock:\n"
                             "    fcntl.flock(lock, fcntl.LOCK_EX)\n"
                             "    print('locked', flush=True)\n"
                             "    time.sleep(60)\n",
                             RegistryFile::lockFilePath(registryPath())});
    // The script prints only after flock has returned, so its first output proves that the lock is
    // held. Saving earlier could win the race and succeed.
    ASSERT_TRUE(holder.waitForReadyRead(30000));

    editorOf(sheet)->setName("Weather Station");
    clickCentre(host->window(), itemNamed(sheet, "saveButton"));
    EXPECT_EQ(done.count(), 0);
    const QStringList problems = shownProblems(sheet);
    ASSERT_EQ(problems.size(), 1);
    // Only the fixed opening is compared; the reason that follows it is left open and printed on
    // failure.
    EXPECT_TRUE(problems.first().startsWith("Your changes could not be saved. ")) << problems.first().toStdString();
    EXPECT_EQ(itemNamed(sheet, "nameField")->property("text").toString(), "Weather Station");
    // No alert waits behind the sheet to say it again.
    EXPECT_TRUE(store->errorMessage().isEmpty());
    host->saveScreenshot("project-editor-refused.png");
    // Ending the process frees its lock. Waiting for the end matters too: a QProcess destroyed
    // while its program still runs logs a warning, and the catcher would fail the test for it.
    holder.kill();
    holder.waitForFinished();
}

TEST_F(ProjectEditorSheetTest, OpensWithTheAskedFieldFocused)
{
    QQuickItem *sheet = openSheet("description");
    ASSERT_TRUE(sheet);
    QQuickItem *description = itemNamed(sheet, "descriptionField");
    EXPECT_TRUE(waitUntil([&] { return description->hasActiveFocus(); }));
}

TEST_F(ProjectEditorSheetTest, OpensScrolledToThePreviewWhenAskedFor)
{
    QQuickItem *sheet = openSheet("preview");
    ASSERT_TRUE(sheet);
    QQuickItem *form = itemNamed(sheet, "editorForm");
    QQuickItem *preview = itemNamed(sheet, "previewSection");
    // The form still stands at the top right after creation, so the scrolling seen below is the
    // sheet's own later step.
    ASSERT_EQ(form->property("contentY").toDouble(), 0);
    // Scrolled until the section's middle is the form's, as far as it goes.
    ASSERT_TRUE(waitUntil([&] {
        // With a form 500 high over content 1200 high, the scroll ends at 700. A section whose
        // middle lies at 1100 would need 850 to be centred, so the form stops at 700 and the
        // second half of the condition accepts that.
        const double middle = preview->mapToItem(form, QPointF(0, preview->height() / 2)).y();
        const double bottom = form->property("contentHeight").toDouble() - form->height();
        return std::abs(middle - form->height() / 2) < 1 || std::abs(form->property("contentY").toDouble() - bottom) < 1;
    }));
    // Content no taller than the form would meet the condition above without moving; this rules
    // that out.
    EXPECT_GT(form->property("contentY").toDouble(), 0);
}

// The preview row shows the picture the gallery and the page show, and
// follows the kind while it is edited.
TEST_F(ProjectEditorSheetTest, ThePreviewRowShowsTheLinkOrDocumentPreview)
{
    QQuickItem *sheet = openSheet("preview");
    ASSERT_TRUE(sheet);
    QQuickItem *link = itemNamed(sheet, "previewLink");
    QQuickItem *document = itemNamed(sheet, "previewDocument");
    ASSERT_TRUE(link && document);
    EXPECT_TRUE(link->isVisible());
    EXPECT_FALSE(document->isVisible());
    EXPECT_EQ(link->property("project").toMap().value("name").toString(), "Weather");

    // Nothing is saved here, so the row has to follow the editor's kind and not the stored
    // record's.
    editorOf(sheet)->setLaunchKind(LaunchKind::file);
    EXPECT_TRUE(waitUntil([&] { return document->isVisible() && !link->isVisible(); }));
}

TEST_F(ProjectEditorSheetTest, APictureDroppedOnTheIconBecomesItAndAPipeDoesNot)
{
    QQuickItem *sheet = openSheet();
    ASSERT_TRUE(sheet);
    QQuickItem *icon = itemNamed(sheet, "editorIcon");
    const QString fifo = path("pipe.png");
    // A named pipe with a picture's file name: opening one for reading normally blocks until a
    // writer comes, so going by the name alone could hang the sheet.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString picture = path("icon.png");
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    ASSERT_TRUE(image.save(picture, "PNG"));

    // The pipe comes first and a good picture second. Nothing is taken, so the sheet does not move
    // on to the next file when the first is no use.
    dropOn(host->window(), icon, {QUrl::fromLocalFile(fifo), QUrl::fromLocalFile(picture)});
    EXPECT_FALSE(editorOf(sheet)->hasIcon());
    EXPECT_FALSE(itemNamed(sheet, "removeIconButton")->isVisible());

    dropOn(host->window(), icon, {QUrl::fromLocalFile(picture)});
    EXPECT_EQ(editorOf(sheet)->iconPath(), picture);
    EXPECT_TRUE(itemNamed(sheet, "removeIconButton")->isVisible());
    EXPECT_FALSE(sheet->property("iconTargeted").toBool());
}

TEST_F(ProjectEditorSheetTest, AdvancedOpensClosedAndShowsTheSessionIDOnlyWithASession)
{
    QQuickItem *sheet = openSheet();
    ASSERT_TRUE(sheet);
    QQuickItem *group = itemNamed(sheet, "advancedGroup");
    EXPECT_FALSE(group->isVisible());
    // The click goes to a point in the window, so the toggle must first be scrolled into the
    // visible part of the form.
    itemNamed(sheet, "editorForm")->setProperty("contentY", 400);
    clickCentre(host->window(), itemNamed(sheet, "advancedToggle"));
    EXPECT_TRUE(group->isVisible());
    EXPECT_FALSE(itemNamed(sheet, "sessionIDField")->isVisible());

    // This entry asks for a session ID, and none has been entered, which is what the problem
    // expected below reports.
    editorOf(sheet)->setSessionIndex(2);
    // Scrolled for the picture; isVisible does not depend on whether the field lies within the
    // part of the form on show.
    itemNamed(sheet, "editorForm")->setProperty("contentY", 1000);
    host->grab();
    EXPECT_TRUE(itemNamed(sheet, "sessionIDField")->isVisible());
    EXPECT_EQ(shownProblems(sheet),
              QStringList{"The session ID must be a valid UUID, or set Source session to Not linked."});
    host->saveScreenshot("project-editor-advanced.png");
}

// In the main window: the editor comes as the window's sheet, a refused
// save leaves it up with the reason and no alert behind it, and a save that
// goes through closes it.
TEST_F(ProjectEditorSheetTest, InTheMainWindowARefusedSaveLeavesNoAlertBehind)
{
    // The main window replaces the fixture's host in this test. The reset in TearDown then finds
    // an empty pointer and does nothing.
    host.reset();
    Defaults::shared().setValue("didShowFirstRun", true);
    QQmlEngine engine;
    setUpQmlEngine(engine);
    AppWindows::shared().setUp(&engine, store.get());
    AppWindows::shared().show("main");
    QQuickWindow *window = AppWindows::shared().existing("main");
    ASSERT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
    // The window has a state of its own, and that one must be driven here; the fixture's `state`
    // has no part in what this window presents.
    auto *windowState = window->findChild<ContentViewState *>("contentState");
    ASSERT_TRUE(windowState);
    // The sheet is made when it comes to the front, on the window's overlay.
    const auto visibleSheet = [&]() -> QQuickItem * {
        // The sheet is reached as the parent of its model. While no model exists, or the sheet is
        // hidden, the result is null, so the same helper serves to wait for opening and for
        // closing.
        auto *model = window->findChild<ProjectEditorModel *>("projectEditorModel");
        auto *item = model ? qobject_cast<QQuickItem *>(model->parent()) : nullptr;
        return item && item->isVisible() ? item : nullptr;
    };

    windowState->edit(uuidText(weather.id));
    QQuickItem *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = visibleSheet()) != nullptr; }));
    QProcess holder;
    holder.start("python3", {"-c",
                             "import fcntl, sys, time\n"
                             "with open(sys.argv[1], 'a+') as lock:\n"
                             "    fcntl.flock(lock, fcntl.LOCK_EX)\n"
                             "    print('locked', flush=True)\n"
                             "    time.sleep(60)\n",
                             RegistryFile::lockFilePath(registryPath())});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    editorOf(sheet)->setName("Weather Station");
    QMetaObject::invokeMethod(sheet, "save");
    EXPECT_EQ(windowState->presentation(), "editor");
    EXPECT_FALSE(editorOf(sheet)->saveError().isEmpty());
    // Once the process has ended the lock is free, so the second save can go through with the name
    // still standing in the editor.
    holder.kill();
    holder.waitForFinished();

    QMetaObject::invokeMethod(sheet, "save");
    EXPECT_TRUE(waitUntil([&] { return windowState->presentation().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return visibleSheet() == nullptr; }));
    EXPECT_EQ(storedWeather().name, "Weather Station");
    // AppWindows outlives this test, whereas the engine is a local and the store goes in TearDown,
    // so both are taken back from it here.
    AppWindows::shared().setUp(nullptr, nullptr);
}

TEST_F(ProjectEditorSheetTest, LightAndDark)
{
    if (qEnvironmentVariableIsEmpty("IMLET_SCREENSHOT_DIR"))
        GTEST_SKIP() << "pictures only";
    // Palette and theme belong to the whole process; they are put back after the loop so that
    // later tests do not inherit the dark look.
    const QPalette original = QGuiApplication::palette();
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        QGuiApplication::setPalette(ThemeController::palette(dark));
        // A new host for each theme, made after the theme is set, so that no item drawn in the
        // other colours is left in the picture.
        host = std::make_unique<ItemHost>(QSize(560, 600));
        QQuickItem *sheet = openSheet();
        ASSERT_TRUE(sheet);
        // SetUp makes no such folder, so the pictures are taken with a project path that leads
        // nowhere.
        editorOf(sheet)->setProjectPath("~/gone");
        host->grab();
        host->saveScreenshot(dark ? "project-editor-dark.png" : "project-editor-light.png");
    }
    Theme::shared().setDark(false);
    QGuiApplication::setPalette(original);
}

} // namespace
