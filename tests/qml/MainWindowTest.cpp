/*
 * Loads MainWindow.qml over a RegistryStore whose registry lies in a sandbox, and checks that
 * window and store follow each other. Tests on the plain fixture write a registry file before they
 * start the store, so they build store, engine and window themselves; the second fixture builds
 * the three in SetUp. From there a test either changes the store and looks at the items, or calls
 * a signal or method of an item and looks at the store. Items are found by object name, and
 * changes that arrive through the event loop are awaited with waitUntil. One test runs the built
 * application as a process of its own and reads its error output.
 */
#include "Defaults.h"
#include "QmlEngineSetup.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "RegistryStore.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/ViewHost.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Declared here because the first test needs it before its definition further down. The unnamed
// namespace blocks of one source file are the same namespace, so declaration and definition name
// one function.
QQuickItem *findItem(QQuickItem *root, const QString &name);

// Adds nothing to the sandbox: each test has to choose the registry's contents before its store
// starts.
class MainWindowTest : public Sandbox
{
};

TEST_F(MainWindowTest, ListsTheImletsOfTheRegistry)
{
    // Written before start(), so the store finds both records when it loads. The second record has
    // tags in its name and an empty summary.
    writeFile(QStringLiteral(".local/share/Imlet/projects.json"), R"({
  "version": 1,
  "projects": [
    {"id": "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60", "name": "tally", "summary": "Counts things.",
     "source": "Codex", "projectPath": "~/tally", "launch": {"kind": "none", "target": ""},
     "createdAt": "2025-03-14T09:26:53.589Z", "updatedAt": "2025-03-14T09:26:53.589Z"},
    {"id": "5C3A0000-8D4A-4C1B-9E7F-2A5D8C3B1F61", "name": "<b>notes</b>", "summary": "",
     "source": "Other", "projectPath": "~/notes", "launch": {"kind": "none", "target": ""},
     "createdAt": "2025-03-14T09:26:53.589Z", "updatedAt": "2025-03-14T09:26:53.589Z"}
  ]
})");

    // Made before the store and the engine, so that a warning printed while they load counts in
    // the check at the end.
    MessageCatcher catcher;
    RegistryStore store(registryPath());
    store.start();
    QQmlEngine engine;
    setUpQmlEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Imlet/app/MainWindow.qml")));
    // Declared after the store, the engine and the component, so the window is destroyed first,
    // while what its bindings refer to still exists.
    std::unique_ptr<QObject> object(createWithStore(component, &store));
    ASSERT_TRUE(object) << component.errorString().toStdString();
    // A borrowed pointer: `object` stays the owner. The cast gives null if the root of the QML
    // file is not a window.
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    ASSERT_TRUE(window);
    window->show();

    EXPECT_EQ(window->title(), QStringLiteral("Imlet"));
    EXPECT_EQ(window->width(), 1180);
    EXPECT_EQ(window->height(), 760);
    EXPECT_EQ(window->minimumWidth(), 760);
    EXPECT_EQ(window->minimumHeight(), 560);

    // Both rows are in the sidebar; a name that looks like markup is shown
    // as written.
    for (const char *id : {"3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60", "5C3A0000-8D4A-4C1B-9E7F-2A5D8C3B1F61"})
        EXPECT_TRUE(waitUntil([&] { return findItem(window->contentItem(), QStringLiteral("imletRow-") + id); }));
    // The name is then searched for inside this row, because a search from the window could return
    // the other row's `rowName`.
    QQuickItem *notes = findItem(window->contentItem(), QStringLiteral("imletRow-5C3A0000-8D4A-4C1B-9E7F-2A5D8C3B1F61"));
    ASSERT_TRUE(notes);
    QQuickItem *name = findItem(notes, QStringLiteral("rowName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("<b>notes</b>"));
    // The text property would hold the tags even if they were drawn as bold type. The format is
    // what shows that they are drawn as characters.
    EXPECT_EQ(name->property("textFormat").toInt(), int(Qt::PlainText));

    // Pictures are taken on request; an empty variable counts as unset. The window has to be
    // exposed first, so that there is something drawn to grab.
    if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        window->grabWindow().save(QString::fromLocal8Bit(dir) + QStringLiteral("/main-window.png"));
    }
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// Started on a registry it cannot read, the window says so at once, in the
// store's words, and writes nothing when the user tries to change the list.
TEST_F(MainWindowTest, AnUnreadableRegistryIsTheWindowsError)
{
    // The JSON ends inside the projects array, so it cannot be parsed. The bytes are kept for the
    // comparison at the end of the test.
    const QByteArray broken = R"({"version": 1, "projects": [)";
    writeFile(QStringLiteral(".local/share/Imlet/projects.json"), broken);
    MessageCatcher catcher;
    RegistryStore store(registryPath());
    store.start();
    QQmlEngine engine;
    setUpQmlEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Imlet/app/MainWindow.qml")));
    std::unique_ptr<QObject> object(createWithStore(component, &store));
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    ASSERT_TRUE(window);
    window->show();

    auto *alert = window->findChild<QObject *>(QStringLiteral("sheetHost"));
    ASSERT_TRUE(alert);
    // The error already exists when the window is made, so the alert has to open without any
    // further change in the store.
    ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    const auto *text = window->findChild<QObject *>(QStringLiteral("errorText"));
    ASSERT_TRUE(text);
    const QString shown = text->property("text").toString();
    EXPECT_TRUE(shown.startsWith(
        QStringLiteral("The project registry could not be read, so Imlet won't change it until it is fixed. ")))
        << shown.toStdString();
    // The literal above fixes the opening words; this compares the rest, which depends on the
    // cause, with the store's own message.
    EXPECT_EQ(shown, store.errorMessage());

    // The user dismisses it and tries a change: the refusal is shown instead.
    QMetaObject::invokeMethod(alert, "accept");
    ASSERT_TRUE(waitUntil([&] { return !alert->property("visible").toBool(); }));
    // The record has a fresh id, so saving it would have to change the file.
    const ProjectRecord record(QUuid::createUuid(), "new", "", "Codex", "~/new", LaunchAction::none(), std::nullopt,
                               std::nullopt, false, timestampNow(), timestampNow());
    EXPECT_FALSE(store.save(record));
    ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(text->property("text").toString(),
              QStringLiteral("Imlet can't save changes because the project registry could not be read. Fix or "
                             "restore projects.json first."));
    // A byte for byte comparison: neither the failed load nor the refused save may have rewritten
    // the file.
    EXPECT_EQ(readFile(registryPath()), broken);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// The application itself, started as a user starts it, stays up offscreen
// without printing a warning and quits cleanly when asked to.
TEST_F(MainWindowTest, ApplicationStaysUpWithoutWarnings)
{
    QProcess app;
    // Copies the whole environment and replaces one variable, since a process given nothing but
    // the platform name would lack the rest of its surroundings.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(IMLET_BUILD_BIN_DIR "/imlet-app"), {});
    ASSERT_TRUE(app.waitForStarted());

    // Give it time to load every view; it must still be running afterwards.
    EXPECT_FALSE(app.waitForFinished(3000)) << app.readAllStandardError().toStdString();
    // The process has just outlived a three second wait. It now gets up to ten seconds to react to
    // the request to quit.
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    const QString errors = QString::fromLocal8Bit(app.readAllStandardError());
    // Messages about a QML file name it by its qrc:/ address, so this finds them even when they
    // lack the word that the next line looks for.
    EXPECT_FALSE(errors.contains(QLatin1String("qrc:/"))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QLatin1String("Warning"), Qt::CaseInsensitive)) << errors.toStdString();
}

}

namespace {

// A shown window over a store that SetUp does not start; the tests feed it through setNotice,
// setErrorMessage and save.
class MainWindowMessages : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // The welcome sheet of a first launch would come first.
        Defaults::shared().setValue(QStringLiteral("didShowFirstRun"), true);
        store = std::make_unique<RegistryStore>(registryPath());
        setUpQmlEngine(engine);
        component = std::make_unique<QQmlComponent>(&engine, QUrl(QStringLiteral("qrc:/Imlet/app/MainWindow.qml")));
        // A failed creation and a root that is not a window both end as null here. The fatal
        // assertion after it then keeps the test body from running.
        window.reset(qobject_cast<QQuickWindow *>(createWithStore(*component, store.get())));
        ASSERT_TRUE(window) << component->errorString().toStdString();
        window->show();
    }

    // The order matters: members are destroyed from the last to the first, so the window goes
    // before its component and engine, and the store it shows goes last.
    std::unique_ptr<RegistryStore> store;
    QQmlEngine engine;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<QQuickWindow> window;
};

// The store decides when a notice goes (its own test holds the three
// seconds); the window only follows.
TEST_F(MainWindowMessages, NoticeShowsUntilTheStoreClearsIt)
{
    auto *notice = window->findChild<QObject *>(QStringLiteral("notice"));
    ASSERT_TRUE(notice);
    std::function<void()> expire;
    // Replaces the store's timer before the notice is set. The lambda keeps the callback instead
    // of waiting, so the test decides when the time is up.
    store->setNoticeTimer([&](std::chrono::milliseconds, std::function<void()> then) { expire = std::move(then); });
    store->setNotice(QStringLiteral("Relinked tally"));
    EXPECT_TRUE(notice->property("visible").toBool());
    // Empty until the store has asked the timer for a call, so this also proves that setting a
    // notice starts the countdown.
    ASSERT_TRUE(expire);
    expire();
    EXPECT_TRUE(store->notice().isEmpty());
    EXPECT_FALSE(notice->property("visible").toBool());
}

// Runs the alert twice, because a first closing that cut the link between alert and store would
// show only at the second error.
TEST_F(MainWindowMessages, DismissingTheAlertClearsTheError)
{
    auto *alert = window->findChild<QObject *>(QStringLiteral("sheetHost"));
    ASSERT_TRUE(alert);
    store->setErrorMessage(QStringLiteral("Your changes could not be saved. The disk is full."));
    ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
        store->setNotice(QStringLiteral("Relinked tally"));
        QTest::qWait(400);
        window->grabWindow().save(QString::fromLocal8Bit(dir) + QStringLiteral("/main-window-alert.png"));
    }
    // Starts after the alert has opened and the picture is taken, so the check at the end covers
    // the closing and the second round.
    MessageCatcher catcher;
    QMetaObject::invokeMethod(alert, "accept");
    EXPECT_TRUE(waitUntil([&] { return store->errorMessage().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return !alert->property("visible").toBool(); }));

    // The next error shows the alert again, and closing it clears that one.
    store->setErrorMessage(QStringLiteral("Port 8765 is still in use."));
    ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    QMetaObject::invokeMethod(alert, "accept");
    EXPECT_TRUE(waitUntil([&] { return store->errorMessage().isEmpty(); }));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

}

namespace {

// Finds an item by name among the visual children, where delegates live.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    // Lets a caller pass an item that does not exist yet and get null back, which suits polling.
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    // Depth first, and the first match wins. It walks childItems() because a delegate's visual
    // parent need not be its QObject parent, so findChild can miss it.
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The window's rows follow the runs: a started imlet shows its state and a
// Stop button, and the button stops it.
TEST_F(MainWindowMessages, RowsShowTheRunStateAndStartAndStop)
{
    QDir().mkpath(path("clock"));
    // Mode 0700 makes the script executable. Its `exec` replaces the shell with a sleep of a
    // minute, so the run lasts until the button stops it.
    const QString script = writeFile("clock/Start clock.command", "#!/bin/bash\necho ready\nexec sleep 60\n", 0700);
    const ProjectRecord record(QUuid::createUuid(), "clock", "", "Codex", path("clock"),
                               LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                               "2025-03-14T09:26:53.589Z", "2025-03-14T09:26:53.589Z");
    ASSERT_TRUE(store->save(record));

    const QString name = QStringLiteral("imletRow-") + uuidText(record.id);
    QQuickItem *button = nullptr;
    // Row and button are looked up again at each poll, since the delegate may not exist yet when
    // the record has just been saved.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *row = findItem(window->contentItem(), name);
        button = row ? findItem(row, QStringLiteral("launchButton")) : nullptr;
        return button != nullptr;
    }));
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(record.id); }));
    QQuickItem *dot = nullptr;
    // Finds the button again as well as the dot: the row may have been rebuilt when the run
    // started, and the old pointer would then dangle.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *row = findItem(window->contentItem(), name);
        button = row ? findItem(row, QStringLiteral("launchButton")) : nullptr;
        dot = row ? findItem(row, QStringLiteral("rowStatusDot")) : nullptr;
        return button && dot && dot->property("runState").toInt() != 0;
    }));
    if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        QTest::qWait(300);
        window->grabWindow().save(QString::fromLocal8Bit(dir) + QStringLiteral("/main-window-running.png"));
    }
    // The same signal that started the imlet now has to stop it, as the run is live.
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_TRUE(waitUntil([&] { return !store->isRunning(record.id); }));
}

}
