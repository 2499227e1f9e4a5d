/*
 * Checks how AppLauncher finds desktop entries by id, reads their names and starts programs.
 * Entries are written through FakeApps into folders under the sandbox's path and the launcher is
 * then asked about them, so an entry has to be installed before the call that looks for it. The
 * launching test starts a real process and reads what it wrote.
 */
#include "AppLauncher.h"

#include "support/FakeApps.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One lookup: install fills a new FakeApps, then id is looked up and the answer compared with
// foundBelow.
struct EntryRow {
    const char *what;
    QString id;
    std::function<void(FakeApps &)> install;
    // The file found, below the system's or the user's data folder; empty
    // when none is.
    QString foundBelow;
    // Picks which data folder foundBelow is joined to; not read for rows where foundBelow is
    // empty.
    bool inUserFolder;
};

class AppLauncherTest : public Sandbox
{
};

TEST_F(AppLauncherTest, EntriesAreFoundWhereTheDesktopLooksForThem)
{
    using Place = FakeApps::Place;
    const EntryRow rows[] = {
        {"in the system's folder", "code.desktop", [](FakeApps &a) { a.addEntry("code.desktop", "Code"); },
         "applications/code.desktop", false},
        {"in the user's folder", "code.desktop",
         [](FakeApps &a) { a.addEntry("code.desktop", "Code", "/bin/true %F", {}, Place::user); },
         "applications/code.desktop", true},
        {"the user's before the system's", "code.desktop",
         [](FakeApps &a) {
             a.addEntry("code.desktop", "Code");
             a.addEntry("code.desktop", "My Code", "/bin/true %F", {}, Place::user);
         },
         "applications/code.desktop", true},
        {"a dash that stands for a subfolder", "kde-konsole.desktop",
         [](FakeApps &a) { a.addEntry("kde/konsole.desktop", "Konsole"); }, "applications/kde/konsole.desktop",
         false},
        {"the user's hidden entry deletes the system's", "code.desktop",
         [](FakeApps &a) {
             a.addEntry("code.desktop", "Code");
             a.addEntry("code.desktop", "Code", "/bin/true %F", {"Hidden=true"}, Place::user);
         },
         {}, false},
        {"a missing TryExec program", "code.desktop",
         [](FakeApps &a) { a.addEntry("code.desktop", "Code", "/bin/true %F", {"TryExec=code-not-here"}); }, {},
         false},
        {"a link is no application", "code.desktop",
         [](FakeApps &a) { a.addEntry("code.desktop", "Code", "/bin/true", {"Type=Link", "URL=https://a.test"}); },
         {}, false},
        {"an id that climbs out of the folder", "../secret.desktop",
         [](FakeApps &a) { a.addEntry("../secret.desktop", "Secret"); }, {}, false},
        {"an id without its .desktop", "code", [](FakeApps &a) { a.addEntry("code", "Code"); }, {}, false},
        {"nothing there", "code.desktop", [](FakeApps &) {}, {}, false},
    };
    int made = 0;
    for (const EntryRow &row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets its own folder, apps-1, apps-2 and so on, so entries of an earlier row
        // cannot answer a later one.
        FakeApps apps(path(QStringLiteral("apps-%1").arg(++made)));
        row.install(apps);
        const std::optional<QString> found = AppLauncher::entryFile(row.id);
        if (row.foundBelow.isEmpty()) {
            // The message dereferences found, which works because GoogleTest builds it only when
            // the check fails, that is when found holds a value.
            EXPECT_FALSE(found) << found->toStdString();
            continue;
        }
        const QString folder = row.inUserFolder ? apps.userDataFolder() : apps.dataFolder();
        EXPECT_EQ(found, folder + "/" + row.foundBelow);
    }
}

TEST_F(AppLauncherTest, AnEntryIsNamedByItsName)
{
    FakeApps apps(path("apps"));
    EXPECT_EQ(AppLauncher::entryName(apps.addEntry("mine.desktop", "My Editor")), "My Editor");
    // The entry is there on disk, but its TryExec program is not, so it gives no name, just like a
    // file that is absent.
    EXPECT_FALSE(AppLauncher::entryName(apps.addEntry("gone.desktop", "Gone", "/bin/true", {"TryExec=not-here"})));
    EXPECT_FALSE(AppLauncher::entryName(path("nothing.desktop")));
}

// The system's launcher, for real: failures come back with their reason,
// and a program starts in the folder it is given.
TEST_F(AppLauncherTest, FailedLaunchesSayWhy)
{
    FakeApps apps(path("apps"));
    AppLauncher &launcher = AppLauncher::shared();
    QString error;

    EXPECT_FALSE(launcher.launchEntry("code.desktop", {QUrl::fromLocalFile(home())}, &error));
    EXPECT_EQ(error, "code.desktop is not installed.");

    // Cleared so that the text of the failure before cannot satisfy the check below.
    error.clear();
    apps.addEntry("broken.desktop", "Broken", path("no such program") + " %F");
    EXPECT_FALSE(launcher.launchEntry("broken.desktop", {QUrl::fromLocalFile(home())}, &error));
    EXPECT_FALSE(error.isEmpty());

    error.clear();
    EXPECT_FALSE(launcher.startDetached(path("no such program"), {}, QString(), &error));
    EXPECT_FALSE(error.isEmpty());

    const QString out = path("started in");
    // The quotes around the output path keep the shell from splitting it at its space.
    const QString program = writeFile("bin2/where", "#!/bin/sh\npwd > '" + out.toUtf8() + "'\n", 0755);
    QDir().mkpath(path("a folder"));
    ASSERT_TRUE(launcher.startDetached(program, {}, path("a folder"), &error)) << error.toStdString();
    // A successful start does not mean the script has finished, so this waits for the newline that
    // ends pwd's line before the file is compared.
    ASSERT_TRUE(waitUntil([&] { return readFile(out).endsWith('\n'); }));
    EXPECT_EQ(readFile(out), (path("a folder") + "\n").toUtf8());
}

}
