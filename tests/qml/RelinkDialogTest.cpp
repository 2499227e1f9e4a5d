/*
 * Follows one relink from the store's question to the changed record. The imlet is saved with a
 * folder under ~/code/site, while its script really lies in work/site inside the sandbox. Asking
 * the store to relink must open the folder chooser in the hosted dialog, and accepting a folder
 * there must update the record and leave a notice.
 */
#include "RegistryStore.h"
#include "QmlEngineSetup.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kStamp = QStringLiteral("2025-03-14T09:26:53.589Z");

// Each call makes a new id, so a test must keep the record it saved in order to look it up again.
ProjectRecord siteRecord(const QString &projectPath, LaunchKind kind, const QString &target)
{
    return ProjectRecord(QUuid::createUuid(), QStringLiteral("site"), QStringLiteral("A site."),
                         QStringLiteral("Other"), projectPath, LaunchAction{kind, target}, std::nullopt, std::nullopt,
                         false, kStamp, kStamp);
}

class RelinkDialogTest : public Sandbox
{
};

// The folder chooser of the main window: the store's question opens it with
// the imlet's name, and choosing a folder relinks that imlet.
TEST_F(RelinkDialogTest, TheFolderChooserAnswersTheStore)
{
    writeFile(QStringLiteral("work/site/start.command"), "#!/bin/bash\n", 0700);
    RegistryStore store(registryPath());
    store.start();
    // The launch target lies inside the project folder, which is what lets it move along with the
    // folder.
    const ProjectRecord record = siteRecord(QStringLiteral("~/code/site"), LaunchKind::command,
                                            QStringLiteral("~/code/site/start.command"));
    ASSERT_TRUE(store.save(record));

    QQmlEngine engine;
    setUpQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Imlet
Window {
    id: host
    required property RegistryStore store
    width: 800
    height: 600
    visible: true
    RelinkDialog { store: host.store }
}
)",
                      QUrl(QStringLiteral("qrc:/test/RelinkHost.qml")));
    std::unique_ptr<QObject> window(
        component.createWithInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)}}));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    QObject *chooser = window->findChild<QObject *>(QStringLiteral("relinkChooser"));
    ASSERT_TRUE(chooser);

    store.askRelink(record);
    ASSERT_TRUE(waitUntil([&] { return chooser->property("visible").toBool(); }));
    EXPECT_EQ(chooser->property("title").toString(), QStringLiteral("Where is site now?"));
    EXPECT_EQ(chooser->property("acceptLabel").toString(), QStringLiteral("Relink"));

    // The chooser is answered through its own property and accept method, so the test does not
    // depend on how the platform draws the dialog.
    chooser->setProperty("selectedFolder", QUrl::fromLocalFile(path(QStringLiteral("work/site"))));
    QMetaObject::invokeMethod(chooser, "accept");

    EXPECT_TRUE(waitUntil([&] { return store.record(record.id)->projectPath == path(QStringLiteral("work/site")); }));
    // Only the folder part changes: ~/code/site/start.command becomes work/site/start.command in
    // the sandbox, with the file name kept.
    EXPECT_EQ(store.record(record.id)->launch.target, path(QStringLiteral("work/site/start.command")));
    EXPECT_EQ(store.notice(), QStringLiteral("Relinked site"));
}

}
