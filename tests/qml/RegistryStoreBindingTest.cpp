/*
 * Checks that QML bindings follow a RegistryStore while C++ code changes it. A small view binds to
 * the store's properties, the test saves, opens and stops an imlet, and after each step it reads
 * the view's own properties instead of the store's. A second component then writes the selection
 * from QML, and the first view must see that too. Warnings are gathered both from the engine and
 * from the message catcher, and both lists must be empty at the end.
 */
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "support/MessageCatcher.h"
#include "support/OrphanReaper.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A view as the coming ones will be: bindings on the store's properties,
// every one of them, so that a property QML cannot follow shows up as a
// warning, and a few that show values.
const char *const kBindings = R"(
import QtQuick
import Imlet
QtObject {
    id: view
    required property RegistryStore store
    property string watched
    readonly property var everything: [store.projects, store.selectedID, store.errorMessage,
        store.terminalQuestion, store.notice, store.dockGuide, store.portConflict, store.outsideRuns,
        store.phoneShares, store.presence, store.feedbackNotes, store.leftovers, store.activeLaunchIDs,
        store.runs]
    readonly property int imletCount: store.projects.length
    readonly property string firstName: store.projects.length > 0 ? store.projects[0].name : ""
    readonly property bool watchedIsActive: store.activeLaunchIDs.indexOf(view.watched) >= 0
    readonly property bool watchedRuns: store.runs[view.watched] !== undefined && store.runs[view.watched].isRunning
    readonly property string selected: store.selectedID
}
)";

class RegistryStoreBindingTest : public Sandbox
{
protected:
    OrphanReaper reaper;
};

TEST_F(RegistryStoreBindingTest, ViewsFollowThePublishedState)
{
    MessageCatcher catcher;
    RegistryStore store(registryPath());
    store.start();
    QQmlEngine engine;
    setUpQmlEngine(engine);
    QStringList engineWarnings;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &errors) {
        for (const QQmlError &e : errors)
            engineWarnings << e.toString();
    });
    QQmlComponent component(&engine);
    component.setData(kBindings, QUrl(QStringLiteral("qrc:/test/StoreBindings.qml")));
    // The store is a required property, so it has to be supplied at creation. The view is declared
    // after the store and the engine and is therefore destroyed before them, while its bindings
    // still have something to refer to.
    std::unique_ptr<QObject> view(
        component.createWithInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)}}));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    EXPECT_EQ(view->property("imletCount").toInt(), 0);

    QDir().mkpath(path("clock"));
    // The script keeps running until it is stopped, so the run cannot end by itself between the
    // checks. With exec, sleep replaces the shell instead of running as its child. Mode 0700 makes
    // the file executable.
    const QString script = writeFile("clock/Start clock.command", "#!/bin/bash\necho ready\nexec sleep 60\n", 0700);
    const ProjectRecord record(QUuid::createUuid(), "clock", "", "Codex", path("clock"),
                               LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                               timestampNow(), timestampNow());
    // Set before the save, so later changes in watchedIsActive and watchedRuns must come from the
    // store's signals and not from this assignment. Until the launch the id has no entry in runs,
    // which the undefined check in the view allows for.
    view->setProperty("watched", uuidText(record.id));
    ASSERT_TRUE(store.save(record));
    // Read without waiting: the bindings must already be up to date when save returns. The save
    // also has to select the new record.
    EXPECT_EQ(view->property("imletCount").toInt(), 1);
    EXPECT_EQ(view->property("firstName").toString(), "clock");
    EXPECT_EQ(view->property("selected").toString(), uuidText(record.id));

    store.open(record, false);
    EXPECT_TRUE(view->property("watchedIsActive").toBool());
    EXPECT_TRUE(view->property("watchedRuns").toBool());
    store.stop(record.id);
    // Stopping takes time, so this waits for the id to leave the active launches. By then the run
    // must no longer count as running, which is why the next check does not wait.
    EXPECT_TRUE(waitUntil([&] { return !view->property("watchedIsActive").toBool(); }));
    EXPECT_FALSE(view->property("watchedRuns").toBool());

    // A view may set the selection, and only the selection.
    view->setProperty("watched", QString());
    QQmlComponent chooser(&engine);
    chooser.setData(R"(
import QtQuick
import Imlet
QtObject {
    required property RegistryStore store
    Component.onCompleted: store.selectedID = ""
}
)",
                    QUrl(QStringLiteral("qrc:/test/Chooser.qml")));
    std::unique_ptr<QObject> choosing(
        chooser.createWithInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)}}));
    ASSERT_TRUE(choosing) << chooser.errorString().toStdString();
    // The empty string written from QML reads as no selection in C++ and as an empty string in the
    // view.
    EXPECT_FALSE(store.selectedID());
    EXPECT_EQ(view->property("selected").toString(), QString());

    store.terminateAllRuns();
    EXPECT_TRUE(engineWarnings.isEmpty()) << engineWarnings.join('\n').toStdString();
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

}
