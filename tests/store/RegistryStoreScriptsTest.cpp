/*
 * Moves an imlet's start script out of its project folder into the store's own scripts folder, and
 * checks when the store does so and when it refuses. The fixture has ProjectDetector write a
 * genuine script, and each test alters that script, the registry or the run before asking for the
 * move. Results are read from the disk and the registry as well as from the store's message and
 * notice. A move that is refused or fails must leave the old script in place and no copy in the
 * store's folder.
 */
#include "RegistryStore.h"

#include "StartScripts.h"
#include "Timestamp.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Compared both ways: a script that may not be moved must give exactly this text, while a failed
// save must give some other one.
const QString kNotOurs =
    QStringLiteral("Only start scripts Imlet created can be moved. Your own script stays where it is.");

// An imlet whose start script Imlet wrote into its project folder, as the
// add sheet writes it; the user may have edited it since.
class RegistryStoreScriptsTest : public Sandbox
{
protected:
    // The script comes from the same function the program uses, so the tests start from its real
    // head and not from a copy of it kept here. The record names the project folder with a tilde
    // but the script by its full path.
    void SetUp() override
    {
        Sandbox::SetUp();
        folder = path("work/site");
        QDir().mkpath(folder);
        QString error;
        const auto written = ProjectDetector::writeStartScript("npm start", "Start site.command", folder, &error);
        ASSERT_TRUE(written) << error.toStdString();
        script = *written;
        imlet = ProjectRecord(QUuid::createUuid(), "site", "", "Codex", "~/work/site",
                              LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                              timestampNow(), timestampNow());
    }

    // The registry is written from the member as it stands, so a test that wants a different
    // record has to change it before this call.
    std::unique_ptr<RegistryStore> started()
    {
        writeRegistry({imlet});
        return startedStore(registryPath());
    }

    // Loads the registry again first, so the answer is what was saved and not what the store had
    // in memory. It is empty if the record is gone.
    QString targetInRegistry(RegistryStore &store)
    {
        store.load();
        const auto r = store.record(imlet.id);
        return r ? r->launch.target : QString();
    }

    // Without QDir::System the listing would leave out FIFOs and other special files, and a
    // leftover of that kind would pass unseen. A folder that does not exist gives an empty list.
    QStringList keptScripts(RegistryStore &store)
    {
        return QDir(store.startScriptsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }

    // The old file is removed first, so the bytes go into a new file and not through a link that
    // stands in its place. The mode is set by chmod because the umask would otherwise narrow it.
    void replaceScript(const QByteArray &bytes)
    {
        QFile::remove(script);
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ::chmod(QFile::encodeName(script).constData(), 0755);
    }

    QString folder;
    QString script;
    ProjectRecord imlet;
};

// The user's own lines after the head come over exactly as they are, and
// the new script still starts in the project folder.
TEST_F(RegistryStoreScriptsTest, MovesTheScriptWithTheUsersLinesByteForByte)
{
    // Double spaces, an empty line, a trailing tab and space, and letters outside ASCII are here
    // because a copy that trims, reflows or re-encodes would change at least one of them.
    const QByteArray body = "export GREETING='hi  there'\n"
                            "set -e\n"
                            "\n"
                            "pwd > \"$HOME/where\"\t \n"
                            "  printf '%s\\n' \"$GREETING\" >> \"$HOME/where\"   # grüße\n";
    // What stands before "npm start" is the head; it is kept and the command after it is exchanged
    // for the user's lines.
    replaceScript(readFile(script).left(readFile(script).indexOf("npm start")) + body);
    auto store = started();
    ASSERT_TRUE(store->canMoveStartScriptIntoApp(imlet));
    EXPECT_FALSE(store->isStartScriptInApp(imlet));

    store->moveStartScriptIntoApp(imlet);

    ASSERT_TRUE(store->errorMessage().isEmpty()) << store->errorMessage().toStdString();
    EXPECT_EQ(store->notice(), "Moved the start script into Imlet");
    EXPECT_FALSE(QFileInfo::exists(script));
    const QString moved = targetInRegistry(*store);
    ASSERT_EQ(QFileInfo(moved).absolutePath(), store->startScriptsFolder());
    // The fixture's own record still names the old path. Both questions below are answered for the
    // record they are given, so they need the current one.
    const auto current = store->record(imlet.id);
    ASSERT_TRUE(current);
    EXPECT_TRUE(store->isStartScriptInApp(*current));
    EXPECT_FALSE(store->canMoveStartScriptIntoApp(*current));
    const QByteArray bytes = readFile(moved);
    const QList<QByteArray> head = bytes.split('\n').mid(0, 3);
    EXPECT_EQ(head.value(0), "#!/bin/bash");
    EXPECT_TRUE(head.value(1).startsWith("# Created by Imlet"));
    EXPECT_TRUE(bytes.endsWith("\n" + body)) << bytes.toStdString();
    // The new head is three lines and the body has five line breaks, so the file must hold eight.
    // One more would mean that part of the old head was carried along.
    EXPECT_EQ(bytes.count('\n'), 3 + body.count('\n'));

    // Started from the home folder on purpose. The moved script no longer lies in the project, so
    // going to its own folder would be wrong; the path that pwd writes must still be the
    // project's.
    QProcess run;
    run.setWorkingDirectory(home());
    run.start(moved, {});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_EQ(readFile(path("where")), (folder + "\nhi  there\n").toUtf8());
}

// Each row puts something at the script's path that the store must refuse to move, then checks
// that nothing on disk has changed.
TEST_F(RegistryStoreScriptsTest, OnlyAPlainScriptWithImletsOwnHeadIsMoved)
{
    const QByteArray own = readFile(script);
    const qsizetype afterHead = own.indexOf("npm start");
    struct Row {
        const char *what;
        std::function<void()> make;
    };
    const Row rows[] = {
        {"a user's own script that only mentions the marker",
         [&] { replaceScript("#!/bin/bash\necho '# Created by Imlet'\ncd \"$(dirname \"$0\")\"\nnpm start\n"); }},
        {"the marker further down",
         [&] { replaceScript("#!/bin/bash\ncd \"$(dirname \"$0\")\"\n# Created by Imlet\nnpm start\n"); }},
        {"an extra line above the cd line",
         [&] { replaceScript(own.left(afterHead).replace("cd \"", "set -e\ncd \"") + "npm start\n"); }},
        {"a cd line of the user's own", [&] { replaceScript(QByteArray(own).replace("cd \"$(dirname \"$0\")\"", "cd ~/elsewhere")); }},
        {"line feeds of another system", [&] { replaceScript(QByteArray(own).replace("\n", "\r\n")); }},
        {"text that is not UTF-8", [&] { replaceScript(own + "echo \xff\xfe\n"); }},
        {"a link to Imlet's own script",
         [&] {
             // The link leads to a script with a perfect head, so the refusal has to come from its
             // being a link. The target is compared further down as well.
             const QString real = writeFile("elsewhere/Start site.command", own, 0755);
             QFile::remove(script);
             QFile::link(real, script);
         }},
        {"a FIFO in the script's place",
         [&] {
             // A plain open for reading waits on a FIFO until somebody writes to it, so a store
             // that read the script before looking at its type could hang here.
             QFile::remove(script);
             ASSERT_EQ(::mkfifo(QFile::encodeName(script).constData(), 0600), 0);
         }},
        {"a folder in the script's place",
         [&] {
             QFile::remove(script);
             QDir().mkpath(script);
         }},
        {"no file at all", [&] { QFile::remove(script); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The rows share one path, and one may leave a link, a FIFO or a folder there. Both
        // folders are cleared and the genuine script written again so that no row depends on the
        // one before.
        QDir(folder).removeRecursively();
        QDir(path("elsewhere")).removeRecursively();
        QDir().mkpath(folder);
        replaceScript(own);
        row.make();
        struct stat before {};
        // lstat looks at the link itself where stat would follow it, so a link replaced by a file
        // would be noticed.
        const bool existed = ::lstat(QFile::encodeName(script).constData(), &before) == 0;
        // Only a regular file is read: reading the FIFO would block, and the link's target has its
        // own check below.
        const QByteArray contents = QFileInfo(script).isFile() && !QFileInfo(script).isSymLink() ? readFile(script) : "";
        auto store = started();

        EXPECT_FALSE(store->canMoveStartScriptIntoApp(imlet));
        // Called although the question above was answered with no, so the move must make the same
        // check itself.
        store->moveStartScriptIntoApp(imlet);

        EXPECT_EQ(store->errorMessage(), kNotOurs);
        EXPECT_TRUE(store->notice().isEmpty());
        EXPECT_EQ(targetInRegistry(*store), script);
        EXPECT_TRUE(keptScripts(*store).isEmpty());
        struct stat after {};
        EXPECT_EQ(::lstat(QFile::encodeName(script).constData(), &after) == 0, existed);
        if (existed) {
            EXPECT_EQ(after.st_mode, before.st_mode);
            // The same inode shows that the script was not swapped for a new file with equal
            // contents.
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        if (!contents.isEmpty()) {
            EXPECT_EQ(readFile(script), contents);
        }
        if (QFileInfo::exists(path("elsewhere/Start site.command"))) {
            EXPECT_EQ(readFile(path("elsewhere/Start site.command")), own);
        }
    }
}

// The record points at the old script until the new one is saved in it: a
// save that fails leaves the imlet starting from the old one, and no
// unreferenced copy behind.
TEST_F(RegistryStoreScriptsTest, AFailedSaveLeavesTheOldScript)
{
    struct Row {
        const char *what;
        std::function<void()> otherProgram;
    };
    const Row rows[] = {
        {"the registry broken meanwhile", [&] { writeFile(".local/share/Imlet/projects.json", "{ broken"); }},
        {"the imlet removed meanwhile", [&] { writeRegistry({}); }},
        {"its launch target changed meanwhile",
         [&] {
             // The saved record now starts something else, so pointing it at a moved script would
             // overwrite the other program's choice.
             ProjectRecord changed = imlet;
             changed.launch.target = path("work/site/other.command");
             writeRegistry({changed});
         }},
    };
    const QByteArray own = readFile(script);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Starting writes the fixture's record to the registry again, which undoes what the
        // previous row did to it.
        auto store = started();
        // No events run between the other program's write and the move, so
        // the store still lists the imlet as it read it.
        row.otherProgram();
        store->moveStartScriptIntoApp(imlet);

        EXPECT_FALSE(store->errorMessage().isEmpty());
        // The script itself is fit to be moved, so the refusal text would mean that the move
        // stopped before it reached the save.
        EXPECT_TRUE(store->errorMessage() != kNotOurs);
        EXPECT_TRUE(store->notice().isEmpty());
        EXPECT_EQ(readFile(script), own);
        EXPECT_TRUE(keptScripts(*store).isEmpty()) << keptScripts(*store).join(", ").toStdString();
    }
}

TEST_F(RegistryStoreScriptsTest, ARunningImletKeepsItsScript)
{
    // With exec the sleep takes the place of the shell, so the imlet stays a single process that
    // runs long enough for the checks.
    replaceScript(readFile(script).replace("npm start", "exec sleep 60"));
    auto store = started();
    store->open(imlet, false);
    ASSERT_TRUE(store->isRunning(imlet.id));

    store->moveStartScriptIntoApp(imlet);
    EXPECT_EQ(store->errorMessage(), "Stop site first, then move its start script.");
    EXPECT_TRUE(QFileInfo::exists(script));
    EXPECT_TRUE(keptScripts(*store).isEmpty());

    store->stop(imlet.id);
    // Stopping takes effect later, and the store may by then have dropped the run or still hold it
    // as ended; either will do.
    EXPECT_TRUE(waitUntil([&] { return !store->run(imlet.id) || !store->isRunning(imlet.id); }));
}

}
