/*
 * Checks the start scripts that ProjectDetector writes, either into the project folder or into a
 * private folder beside the registry, and how a command is read back out of one. Some tests
 * compare names, bytes and modes; others execute the scripts, directly or through a RegistryStore,
 * because only a run shows that the quoting holds. The two kinds differ in how they find the
 * project: a script in the project derives it from its own location, a kept one carries the
 * absolute path in single quotes.
 */
#include "StartScripts.h"

#include "ManagedRun.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Two lines, so that writing, reading back and running all meet a command with a line break
// inside. Without a node_modules folder the test on the first line fails and npm install runs
// before npm run dev.
const QString kNodeCommand = QStringLiteral("[ -d node_modules ] || npm install\nnpm run dev");

class StartScriptsTest : public Sandbox
{
protected:
    // The private folder beside the sandbox's registry.
    QString scriptsFolder() const { return QFileInfo(registryPath()).absolutePath() + "/Start Scripts"; }

    // Runs `script` as the file manager or the store would, by its path,
    // from the home; its standard output, or nothing when it did not end
    // with status 0.
    std::optional<QString> runScript(const QString &script, const QProcessEnvironment &environment = {})
    {
        // Starting in the home matters: a script that reports the project folder must have changed
        // to it by itself.
        QProcess process;
        process.setWorkingDirectory(home());
        // The default argument is an empty environment, which stands for this process's own one
        // here.
        process.setProcessEnvironment(environment.isEmpty() ? QProcessEnvironment::systemEnvironment() : environment);
        // A thread of this process between fork and exec may still hold the
        // new file open for that moment ("Text file busy"); a later start by
        // the user never meets it.
        for (int attempt = 0; attempt < 20; ++attempt) {
            // The loop ends at once on a start or on an error other than the busy one. Twenty
            // tries with 50 ms between them bound the added wait to about a second.
            process.start(script, {});
            if (process.waitForStarted(60000) || !process.errorString().contains(QLatin1String("busy")))
                break;
            QTest::qWait(50);
        }
        // A process that never started also ends up here, since waitForFinished returns false for
        // it.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            ADD_FAILURE() << script.toStdString() << ": " << process.errorString().toStdString() << " "
                          << process.readAllStandardError().toStdString();
            // ADD_FAILURE doesn't leave the function, so the caller still needs a value; an empty
            // optional equals no expected output.
            return std::nullopt;
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Every file anywhere in the home whose name is `name`.
    QStringList filesNamed(const QString &name) const
    {
        QStringList found;
        // Hidden and System add dot files and special files, which would otherwise be passed over.
        // Linked folders are listed but not entered, as FollowSymlinks isn't given.
        QDirIterator it(home(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName() == name)
                found << it.filePath();
        }
        return found;
    }
};

TEST_F(StartScriptsTest, NamesKeepSlashesAndColonsOutOfTheFileName)
{
    // The optional is dereferenced unchecked, so the literal must stay a valid UUID.
    const QUuid id = *parseUuid(QStringLiteral("1F0C3A9B-0000-4000-8000-000000000000"));
    struct Row {
        const char *what;
        QString name;
        QString inProject;
        QString kept;
    };
    // The kept name ends in the first eight digits of the id, which keeps two imlets of the same
    // name apart. For "A/B:C" the name in the project keeps its colon, "Start A-B:C.command",
    // while the kept one turns both characters into dashes.
    const Row rows[] = {
        {"a slash becomes a dash in both", "Web/Admin", "Start Web-Admin.command", "Web-Admin (1F0C3A9B).command"},
        {"a colon only in the kept name", "Notes: week", "Start Notes: week.command", "Notes- week (1F0C3A9B).command"},
        {"both at once", "A/B:C", "Start A-B:C.command", "A-B-C (1F0C3A9B).command"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ProjectDetector::startScriptName(row.name), row.inProject);
        EXPECT_EQ(ProjectDetector::keptStartScriptName(row.name, id), row.kept);
    }
    // The id part is upper case whatever form the id came in.
    const QUuid lower = QUuid::fromString(QStringLiteral("abcdef12-3456-4789-8abc-def012345678"));
    EXPECT_EQ(ProjectDetector::keptStartScriptName("x", lower), "x (ABCDEF12).command");
}

TEST_F(StartScriptsTest, BothWritersGiveTheirExactLinesAndTheRunBit)
{
    // The apostrophe is there for the kept script, whose cd line has to carry this path inside
    // single quotes.
    QDir().mkpath(path("shop's app"));
    QString error;
    const auto inProject =
        ProjectDetector::writeStartScript(kNodeCommand, "Start Shop.command", path("shop's app"), &error);
    ASSERT_TRUE(inProject) << error.toStdString();
    EXPECT_EQ(*inProject, path("shop's app/Start Shop.command"));
    // The folder is taken from $0 at run time, so this script holds no path and goes on working
    // when the project is moved or renamed.
    EXPECT_EQ(readFile(*inProject), "#!/bin/bash\n"
                                    "# Created by Imlet. Edit freely; Imlet runs this file to start the project.\n"
                                    "cd \"$(dirname \"$0\")\"\n"
                                    "[ -d node_modules ] || npm install\n"
                                    "npm run dev\n");
    // Scripts are started by their path, which fails without the execute bit.
    EXPECT_EQ(modeOf(*inProject), 0755u);

    const QUuid id = QUuid::createUuid();
    // "~" is expanded for the kept script, which lies elsewhere.
    const auto kept =
        ProjectDetector::writeKeptStartScript(kNodeCommand, "Shop", id, "~/shop's app", scriptsFolder(), &error);
    ASSERT_TRUE(kept) << error.toStdString();
    // The first eight characters of the UUID text are the digits before its first dash.
    EXPECT_EQ(*kept, scriptsFolder() + "/Shop (" + uuidText(id).left(8) + ").command");
    // Nothing can be escaped inside single quotes in the shell, so an apostrophe closes the quote,
    // adds an escaped one and opens it again: shop's app becomes 'shop'\''s app'. The backslash is
    // doubled here only for C++.
    EXPECT_EQ(readFile(*kept), ("#!/bin/bash\n"
                                "# Created by Imlet and kept in Imlet, so your project folder stays clean. Edit freely.\n"
                                "cd '" + home() + "/shop'\\''s app'\n"
                                "[ -d node_modules ] || npm install\n"
                                "npm run dev\n")
                                   .toUtf8());
    EXPECT_EQ(modeOf(*kept), 0755u);
    // The private folder admits its owner alone, unlike the scripts in it, whose mode lets others
    // read and run them.
    EXPECT_EQ(modeOf(scriptsFolder()), 0700u);

    // Writing again replaces the script and keeps it runnable.
    const auto again = ProjectDetector::writeStartScript("echo again", "Start Shop.command", path("shop's app"), &error);
    ASSERT_TRUE(again) << error.toStdString();
    // The end of the file is compared from the cd line on, so a leftover of the longer first
    // command would be noticed.
    EXPECT_TRUE(readFile(*again).endsWith("cd \"$(dirname \"$0\")\"\necho again\n"));
    EXPECT_EQ(modeOf(*again), 0755u);
    // Hidden files are listed too, so the replacement may not leave a temporary or backup file in
    // the user's project.
    EXPECT_EQ(QDir(path("shop's app")).entryList(QDir::Files | QDir::Hidden), QStringList{"Start Shop.command"});
}

// Folder and imlet names reach a script only as its own location or in
// single quotes, so whatever they hold, the script changes to the right
// folder and runs its command and nothing else.
TEST_F(StartScriptsTest, HostileFolderNamesRunOnlyTheCommand)
{
    // Each name would do something of its own if the shell took it as code: expand a variable, run
    // a substitution, end the line or close a quote. The touch commands leave a file called canary
    // as the trace of that.
    const QString hostile[] = {
        "with spaces",
        "it's \"quoted\"",
        "$HOME and ${PATH} and $(touch canary)",
        "`touch canary` and \\`",
        "line\nbreak; touch canary",
        "'; touch canary; echo '",
        "-dash first",
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With -P the physical folder is printed, links resolved, so the comparison below needs a
    // sandbox path that has no link in it.
    const QString command = QStringLiteral("pwd -P");
    int n = 0;
    for (const QString &name : hostile) {
        SCOPED_TRACE(name.toStdString());
        // The counter gives each name its own parent: projects/0/with spaces, projects/1/it's
        // "quoted" and so on. It is filled in before the name is appended, so nothing in a name
        // can be taken for a placeholder.
        const QString folder = path(QStringLiteral("projects/%1/").arg(n++) + name);
        ASSERT_TRUE(QDir().mkpath(folder));
        QString error;
        const auto inProject = ProjectDetector::writeStartScript(command, ProjectDetector::startScriptName(name),
                                                                 folder, &error);
        ASSERT_TRUE(inProject) << error.toStdString();
        const auto kept = ProjectDetector::writeKeptStartScript(command, name, QUuid::createUuid(), folder,
                                                                scriptsFolder(), &error);
        ASSERT_TRUE(kept) << error.toStdString();
        // The whole output must be the folder and one line feed. An extra echo from a broken quote
        // would fail this even if it left no file.
        for (const QString &script : {*inProject, *kept})
            EXPECT_EQ(runScript(script, environment), folder + "\n") << script.toStdString();
    }
    // A stray touch would work in the folder the script is in at that moment, the home or a
    // project below it, so searching the home covers both.
    EXPECT_EQ(filesNamed("canary"), QStringList{});
}

TEST_F(StartScriptsTest, RefusesWhatCannotBecomeASafeScript)
{
    QDir().mkpath(path("project"));
    // A folder others may write, and a link to a folder of the user's, in
    // the place of the private folder.
    const QString open = path("open");
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    // The link's target is an ordinary folder, so the refusal in that row comes from the link
    // itself.
    QDir().mkpath(path("real"));
    QFile::link(path("real"), path("linked"));

    // C functions end a string at the NUL. Passed on unchecked, this would become "a" and name
    // another file or command than the one asked for.
    const QString nul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    struct Row {
        const char *what;
        // Chooses the writer. `folder` is the scripts folder and matters to the kept one only, so
        // the other rows leave it empty.
        bool kept;
        QString command;
        QString name;
        QString project;
        QString folder;
    };
    const Row rows[] = {
        {"an empty command", false, "", "x", path("project"), {}},
        {"a command of blanks and line feeds", true, " \n\t\n", "x", path("project"), scriptsFolder()},
        {"a NUL in the command", false, "echo " + nul, "x", path("project"), {}},
        {"a NUL in the file name", false, "echo hi", "Start " + nul + ".command", path("project"), {}},
        {"a NUL in the project path", true, "echo hi", "x", path("project") + nul, scriptsFolder()},
        {"a NUL in the imlet name", true, "echo hi", nul, path("project"), scriptsFolder()},
        {"a missing project folder", false, "echo hi", "Start x.command", path("gone"), {}},
        {"a scripts folder others can write", true, "echo hi", "x", path("project"), open},
        {"a scripts folder that is a link", true, "echo hi", "x", path("project"), path("linked")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh string for each row, so a message from the row before can't pass for this one's.
        QString error;
        const auto written =
            row.kept ? ProjectDetector::writeKeptStartScript(row.command, row.name, QUuid::createUuid(), row.project,
                                                             row.folder, &error)
                     : ProjectDetector::writeStartScript(row.command, row.name, row.project, &error);
        EXPECT_FALSE(written);
        EXPECT_FALSE(error.isEmpty());
    }
    // Nothing was written anywhere.
    for (const QString &folder : {path("project"), scriptsFolder(), open, path("real")})
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{})
            << folder.toStdString();
    // Listing a folder that doesn't exist also gives an empty list, so this asks for existence: a
    // refused write must not create the missing project.
    EXPECT_FALSE(QFileInfo::exists(path("gone")));

    // A project that ships a link in the script's place: the file it points
    // at stays as it was.
    const QString victim = writeFile("victim.txt", "mine\n");
    // The link carries exactly the name the script would get. Opening that path for writing would
    // follow the link and truncate the victim.
    QDir().mkpath(path("cloned"));
    QFile::link(victim, path("cloned/Start x.command"));
    QString error;
    EXPECT_FALSE(ProjectDetector::writeStartScript("echo hi", "Start x.command", path("cloned"), &error));
    EXPECT_EQ(error, "Start x.command is a link, so Imlet won't write the start script through it.");
    EXPECT_EQ(readFile(victim), "mine\n");
}

TEST_F(StartScriptsTest, ReadsTheCommandBackOutOfAScript)
{
    struct Row {
        const char *what;
        QString script;
        QString command;
    };
    // With a cd line the command is everything after the first one, trimmed at both ends, so a
    // later "cd sub" belongs to the command. Without one it is everything after the interpreter
    // line, and only the final line feeds go: "  a\n\nb\n" gives "  a\n\nb", leading blanks
    // included.
    const Row rows[] = {
        {"a project-folder script", "#!/bin/bash\n# Created by Imlet. Edit freely; Imlet runs this file to start "
                                    "the project.\ncd \"$(dirname \"$0\")\"\nnpm start\n",
         "npm start"},
        {"two lines after the cd line", "#!/bin/bash\n# Created by Imlet\ncd '/p'\n" + kNodeCommand + "\n",
         kNodeCommand},
        {"blank lines at the ends are trimmed", "#!/bin/bash\ncd '/p'\n\n\n  npm start\n\n\n", "npm start"},
        {"the first cd line counts", "#!/bin/bash\ncd '/a'\ncd sub\nmake\n", "cd sub\nmake"},
        {"a hand-written script without cd", "#!/bin/bash\nnpm start\n", "npm start"},
        {"without cd, several final line feeds", "#!/bin/bash\nnpm start\n\n\n", "npm start"},
        {"without cd, inner lines and leading blanks stay", "#!/bin/bash\n  a\n\nb\n", "  a\n\nb"},
        {"a cd without a space is no cd line", "#!/bin/bash\ncd\nls\n", "cd\nls"},
        {"only an interpreter line", "#!/bin/bash\n", ""},
        {"nothing", "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ProjectDetector::startCommand(row.script), row.command);
    }

    // What either writer wrote reads back as the command it was given.
    QDir().mkpath(path("project"));
    QString error;
    const auto inProject = ProjectDetector::writeStartScript(kNodeCommand, "Start P.command", path("project"), &error);
    const auto kept = ProjectDetector::writeKeptStartScript(kNodeCommand, "P", QUuid::createUuid(), path("project"),
                                                            scriptsFolder(), &error);
    // ASSERT rather than EXPECT, because both optionals are dereferenced right after.
    ASSERT_TRUE(inProject && kept) << error.toStdString();
    for (const QString &script : {*inProject, *kept})
        EXPECT_EQ(ProjectDetector::startCommand(QString::fromUtf8(readFile(script))), kNodeCommand);
}

// The way an added Node project starts: the script Imlet wrote, run by the
// store in the run environment, reaches the package manager in the project
// folder with the arguments the command shows.
TEST_F(StartScriptsTest, TheStoreRunsAWrittenNodeScriptsCommand)
{
    const QString calls = path("npm-calls");
    writeFile("bin/npm", ("#!/bin/bash\nprintf '%s|%s\\n' \"$PWD\" \"$*\" >> '" + calls + "'\n").toUtf8(), 0755);
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(path("bin")) + ":" + savedPath);
    struct RestorePath {
        QByteArray saved;
        ~RestorePath() { qputenv("PATH", saved); }
    } restore{savedPath};

    const QString folder = path("projects/my app");
    writeFile("projects/my app/package.json", R"({"name": "my-app", "scripts": {"dev": "vite"}})");
    QString error;
    const auto inProject =
        ProjectDetector::writeStartScript(kNodeCommand, ProjectDetector::startScriptName("My App"), folder, &error);
    ASSERT_TRUE(inProject) << error.toStdString();
    // Kept in a variable because the script's name and the record below must carry the same id.
    const QUuid keptID = QUuid::createUuid();
    const auto kept =
        ProjectDetector::writeKeptStartScript(kNodeCommand, "My App", keptID, folder, scriptsFolder(), &error);
    ASSERT_TRUE(kept) << error.toStdString();

    QList<ProjectRecord> records;
    // Both records share the project folder and differ in their script, so the two runs must leave
    // the same log.
    for (const auto &[id, script] : {std::pair{QUuid::createUuid(), *inProject}, std::pair{keptID, *kept}})
        records << ProjectRecord(id, "My App", "", "Claude Code", folder, LaunchAction{LaunchKind::command, script},
                                 std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
    writeRegistry(records);
    // Loaded but not started: the login shell's environment is not captured,
    // so the run gets this process's PATH with the stand-in first.
    RegistryStore store(registryPath());
    store.load();

    for (const ProjectRecord &record : records) {
        SCOPED_TRACE(record.launch.target.toStdString());
        QFile::remove(calls);
        store.open(record, false);
        ASSERT_TRUE(store.errorMessage().isEmpty()) << store.errorMessage().toStdString();
        // The run is dereferenced after it has ended, so it must be there, and the store must
        // still hand it out for its exit status to be read.
        ASSERT_TRUE(store.run(record.id));
        ASSERT_TRUE(waitUntil([&] { return !store.isRunning(record.id); }));
        EXPECT_EQ(store.run(record.id)->exitStatus(), 0);
        EXPECT_EQ(QString::fromUtf8(readFile(calls)), folder + "|install\n" + folder + "|run dev\n");
    }
}

}
