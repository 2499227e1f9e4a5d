/*
 * Drives the editor's model against a real registry file in a sandbox and judges the outcome by
 * decoding that file again. A test builds records whose folders and scripts exist, passes them to
 * open(), edits through the model's setters, then looks at problems(), canSave(), save() and the
 * stored record. Small Python programs play the other processes that lock, change or empty the
 * same registry, so the locking is tried across process borders. The fixture owns one store and
 * one model at a time, and open() replaces both, so a reference from an earlier open() is dead
 * after the next one.
 */
#include "ProjectEditorModel.h"

#include "DesktopEntry.h"
#include "RegistryCodec.h"
#include "RegistryFile.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

// Another program's side of the registry's lock, as the AI-tool skill does
// it: lock, read, change one record's summary, replace the file, unlock.
const char *const kOtherWriter = R"PY(
import fcntl, json, os, sys
registry, imlet, summary = sys.argv[1], sys.argv[2], sys.argv[3]
with open(os.path.splitext(registry)[0] + ".lock", "a+") as lock:
    fcntl.flock(lock, fcntl.LOCK_EX)
    with open(registry) as f:
        doc = json.load(f)
    for p in doc["projects"]:
        if p["id"] == imlet:
            p["summary"] = summary
    tmp = registry + ".other.tmp"
    with open(tmp, "w") as f:
        json.dump(doc, f, indent=2)
    os.replace(tmp, registry)
)PY";

// Takes the same steps under the lock, but leaves one record out instead of changing it. The
// temporary file lies beside the registry, so os.replace is a rename within one file system and a
// reader finds either the old file or the new one whole.
const char *const kOtherRemover = R"PY(
import fcntl, json, os, sys
registry, imlet = sys.argv[1], sys.argv[2]
with open(os.path.splitext(registry)[0] + ".lock", "a+") as lock:
    fcntl.flock(lock, fcntl.LOCK_EX)
    with open(registry) as f:
        doc = json.load(f)
    doc["projects"] = [p for p in doc["projects"] if p["id"] != imlet]
    tmp = registry + ".other.tmp"
    with open(tmp, "w") as f:
        json.dump(doc, f, indent=2)
    os.replace(tmp, registry)
)PY";

// Gets the path of the lock file itself, not of the registry. "locked" is printed and flushed
// after flock has returned, so a test that sees output knows the lock is held. The lock goes when
// the process ends, whether by the sleep running out or by a kill.
const char *const kLockHolder = R"PY(
import fcntl, sys, time
with open(sys.argv[1], "a+") as lock:
    fcntl.flock(lock, fcntl.LOCK_EX)
    print("locked", flush=True)
    time.sleep(float(sys.argv[2]))
)PY";

// A start script as Imlet writes it into a project folder.
const QByteArray kImletScript = "#!/bin/bash\n# Created by Imlet. Edit freely.\ncd \"$(dirname \"$0\")\"\nnpm start\n";

// Paths typed as "~/x" in the tests and those built with path("x") name the same place, since the
// sandbox is also the home folder.
class ProjectEditorModelTest : public Sandbox
{
protected:
    // A command imlet whose folder and start script exist.
    ProjectRecord scriptImlet(const QString &name)
    {
        // For "Weather" this gives Weather/Start Weather.command inside the project folder. Kind,
        // name and place all have to fit, or the editor would already report a problem before a
        // test has edited anything.
        const QString script = writeFile(name + "/Start " + name + ".command", kImletScript, 0755);
        // Both timestamps are fixed and in the past, so a later save can be recognized by a
        // changed updatedAt without waiting for the clock to move.
        return ProjectRecord(QUuid::createUuid(), name, "Runs " + name + ".", "Claude Code", path(name),
                             LaunchAction{LaunchKind::command, script, {}}, std::nullopt, std::nullopt, false,
                             "2025-03-14T09:26:53.589Z", "2025-03-14T09:26:53.589Z");
    }

    // Puts the records on disk before the store starts, because the store reads them from there.
    // The model gets its store first and then the ID to look up in it. The reference returned
    // belongs to the fixture.
    ProjectEditorModel &open(const QList<ProjectRecord> &records, const ProjectRecord &edited)
    {
        writeRegistry(records);
        store = startedStore(registryPath());
        model = std::make_unique<ProjectEditorModel>();
        model->setStore(store.get());
        model->setImletId(uuidText(edited.id));
        EXPECT_TRUE(model->valid());
        return *model;
    }

    // Reads the file and not the store's memory, so a test sees what another program would see.
    ProjectRecord stored(const QUuid &id) const
    {
        const auto decoded = RegistryCodec::decode(readFile(registryPath()));
        EXPECT_TRUE(decoded) << decoded.error.toStdString();
        for (const ProjectRecord &r : decoded.registry->projects)
            if (r.id == id)
                return r;
        // gtest's ASSERT macros return without a value and cannot be used in a function that
        // returns a record. The failure is noted here instead, and an empty record goes back for
        // the caller's own checks to trip over.
        ADD_FAILURE() << "no record " << uuidText(id).toStdString();
        return {};
    }

    // Comes back once the program has started, not when it is done, so callers wait for its end or
    // its first output themselves. With -c the arguments begin at sys.argv[1]. A program still
    // running when the pointer goes is killed by QProcess.
    static std::unique_ptr<QProcess> python(const char *script, const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->start("python3", QStringList{"-c", QString::fromUtf8(script)} + arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // Writes a real PNG, since a file that merely has the suffix would not decode. QImage::save
    // makes no folders, hence the mkpath.
    QString picture(const QString &relative)
    {
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        EXPECT_TRUE(image.save(file, "PNG"));
        return file;
    }

    // The model holds a plain pointer to the store. Members are destroyed in reverse order, so the
    // model has to stay declared after it.
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ProjectEditorModel> model;
};

// The save must put the edited record into the registry as it is on disk by then. Writing back the
// list read at opening would undo the other program's summary.
TEST_F(ProjectEditorModelTest, EditsReachTheRegistryAndAnotherProgramsChangeMeanwhileStays)
{
    const ProjectRecord edited = scriptImlet("Weather");
    const ProjectRecord other = scriptImlet("Notes");
    ProjectEditorModel &editor = open({edited, other}, edited);
    QDir().mkpath(path("Sites/weather"));
    QDir().mkpath(path("moved"));

    // Blanks and the line break around the name go on save, while the summary below keeps its
    // blanks.
    editor.setName("  Weather Station \n");
    editor.setLaunchKind(LaunchKind::folder);
    // The kind is folder by now, so this path is judged as a folder. It passes because the folder
    // was made above.
    editor.setTarget("~/Sites/weather");
    editor.setProjectPath("~/moved");
    editor.setSummary("  as typed  ");
    ASSERT_TRUE(editor.problems().isEmpty()) << editor.problems().join(" | ").toStdString();

    // The other program writes while the editor is open, and the store may
    // not have read it yet when the save comes.
    auto writer = python(kOtherWriter, {registryPath(), uuidText(other.id), "changed elsewhere"});
    // The other write is over before save() begins, so this is about stale data and not about
    // waiting for the lock.
    ASSERT_TRUE(writer->waitForFinished(30000));
    ASSERT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();

    ASSERT_TRUE(editor.save()) << editor.saveError().toStdString();
    const ProjectRecord written = stored(edited.id);
    EXPECT_EQ(written.name, "Weather Station");
    EXPECT_EQ(written.launch.kind, LaunchKind::folder);
    EXPECT_EQ(written.launch.target, path("Sites/weather"));
    EXPECT_EQ(written.projectPath, path("moved"));
    EXPECT_EQ(written.summary, "  as typed  ");
    // The record started with a fixed time from the past, so a new stamp is bound to differ.
    EXPECT_NE(written.updatedAt, edited.updatedAt);
    EXPECT_EQ(stored(other.id).summary, "changed elsewhere");
    EXPECT_EQ(store->selectedID(), edited.id);
}

// What happens to the typed target depends on the kind: dropped for none, made absolute for a
// file, untouched for a link, even its blanks and its "~".
TEST_F(ProjectEditorModelTest, TheSaveTidiesTheTargetByKind)
{
    struct Row {
        const char *what;
        LaunchKind kind;
        QString typed;
        QString saved; // "HOME" stands for the home folder
    };
    const Row rows[] = {
        {"nothing yet drops whatever the field held", LaunchKind::none, "~/Weather/Start Weather.command", ""},
        {"a file with a tilde is saved absolute", LaunchKind::file, "~/Weather/index.html", "HOME/Weather/index.html"},
        {"a web link is kept exactly as typed", LaunchKind::url, " https://example.com/~a ", " https://example.com/~a "},
    };
    const ProjectRecord edited = scriptImlet("Weather");
    // The file has to exist, or the row with the file kind would be stopped by a problem and never
    // reach the save.
    writeFile("Weather/index.html", "<p>hi</p>");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Writes the original record again, so a row does not start from what the row before it
        // saved.
        ProjectEditorModel &editor = open({edited}, edited);
        editor.setLaunchKind(row.kind);
        editor.setTarget(row.typed);
        ASSERT_TRUE(editor.save()) << editor.saveError().toStdString();
        // The home folder is known only at run time. For "HOME/Weather/index.html" the replacement
        // gives the sandbox's path; the other two rows contain no "HOME" and stay as they are.
        EXPECT_EQ(stored(edited.id).launch.target, QString(row.saved).replace("HOME", home()));
    }
}

TEST_F(ProjectEditorModelTest, ALockHeldPastTheWaitKeepsTheEditorOpenWithTheEditsAndTheReason)
{
    const ProjectRecord edited = scriptImlet("Weather");
    ProjectEditorModel &editor = open({edited}, edited);
    // Kept byte for byte, so that even a rewrite with equal content but another layout would be
    // noticed below.
    const QByteArray before = readFile(registryPath());
    // Sixty seconds is meant to outlast the store's wait for the lock. The test does not sit it
    // out, as the holder is killed further down.
    auto holder = python(kLockHolder, {RegistryFile::lockFilePath(registryPath()), "60"});
    // Output comes after the lock is taken, so from here on the save is sure to meet a held lock.
    ASSERT_TRUE(holder->waitForReadyRead(30000));

    editor.setName("Weather Station");
    EXPECT_FALSE(editor.save());
    // The opening words are compared alone, because the reason that follows them comes from the
    // failed lock.
    EXPECT_TRUE(editor.saveError().startsWith("Your changes could not be saved. ")) << editor.saveError().toStdString();
    EXPECT_EQ(editor.name(), "Weather Station");
    // A failed save is no problem with the input, so Save stays on for another try.
    EXPECT_TRUE(editor.canSave());
    // The reason shows in the editor, not once more in the window's alert.
    EXPECT_TRUE(store->errorMessage().isEmpty());
    EXPECT_EQ(readFile(registryPath()), before);

    holder->kill();
    // The kernel gives up the lock when the process is gone. Without this wait the second save
    // could still find it held.
    holder->waitForFinished();
    // The next edit clears the reason; the save then goes through.
    editor.setSummary("Forecasts.");
    EXPECT_TRUE(editor.saveError().isEmpty());
    ASSERT_TRUE(editor.save()) << editor.saveError().toStdString();
    // The name was typed before the failed save and not again after it, so the model must have
    // kept it.
    EXPECT_EQ(stored(edited.id).name, "Weather Station");
}

// The sheet goes with the imlet, so the reason must outlive it: it stays
// for the window's alert, and the imlet is not brought back.
TEST_F(ProjectEditorModelTest, AnImletRemovedElsewhereMeanwhileLeavesTheReasonForTheWindow)
{
    const ProjectRecord edited = scriptImlet("Weather");
    ProjectEditorModel &editor = open({edited}, edited);
    // The record disappears from the file alone; the editor still has it open and the store may
    // still list it.
    auto remover = python(kOtherRemover, {registryPath(), uuidText(edited.id)});
    ASSERT_TRUE(remover->waitForFinished(30000));
    ASSERT_EQ(remover->exitCode(), 0) << remover->readAllStandardError().toStdString();

    editor.setName("Weather Station");
    EXPECT_FALSE(editor.save());
    EXPECT_FALSE(store->errorMessage().isEmpty());
    // Unlike with the held lock, where the store's message stayed empty, the same reason must
    // stand in both places here.
    EXPECT_EQ(editor.saveError(), store->errorMessage());
    const auto decoded = RegistryCodec::decode(readFile(registryPath()));
    // An empty list shows that the save did not add the missing record again.
    EXPECT_TRUE(decoded.registry->projects.isEmpty());
}

// Each row spoils one thing in a record that is otherwise fine and expects exactly one message, so
// a slip in one check cannot hide behind another.
TEST_F(ProjectEditorModelTest, EachProblemShowsItsOwnMessageAndKeepsSaveOff)
{
    struct Row {
        const char *what;
        std::function<void(ProjectEditorModel &, Sandbox &)> edit;
        QString message;
    };
    // An empty ID and a malformed one share this wording.
    const QString sessionMessage = "The session ID must be a valid UUID, or set Source session to Not linked.";
    // Some rows show more than their names say. " notes " is trimmed and compared without regard
    // to case, yet quoted as typed. "Gone.COMMAND" passes the suffix check in capitals and fails
    // because it is missing. Two rows change the kind alone, so the old script path stays as the
    // target and is judged as a web address or a folder.
    const Row rows[] = {
        {"a name of blanks and a line break", [](auto &m, auto &) { m.setName(" \n\t"); }, "Add a name."},
        {"another imlet's name in another letter case", [](auto &m, auto &) { m.setName(" notes "); },
         "Another imlet is already called “notes”."},
        {"a project folder that is gone", [](auto &m, auto &) { m.setProjectPath("~/nowhere"); },
         "The project folder doesn't exist."},
        {"no project folder", [](auto &m, auto &) { m.setProjectPath(""); }, "Choose the project folder."},
        {"no start script", [](auto &m, auto &) { m.setTarget(" "); }, "Choose the start script."},
        {"a script that is no .command file", [](auto &m, auto &) { m.setTarget("~/Weather/start.sh"); },
         "Start scripts must be .command files."},
        {"a start script that is gone", [](auto &m, auto &) { m.setTarget("~/Weather/Gone.COMMAND"); },
         "The start script doesn't exist."},
        {"no file to open",
         [](auto &m, auto &) {
             m.setLaunchKind(LaunchKind::file);
             m.setTarget("");
         },
         "Choose the file to open."},
        {"a folder as the file to open",
         [](auto &m, auto &) {
             // The folder does exist, so the check must ask for a file and not just for something
             // at that path.
             m.setLaunchKind(LaunchKind::file);
             m.setTarget("~/Weather");
         },
         "The file to open doesn't exist."},
        {"a start script's path as a web link", [](auto &m, auto &) { m.setLaunchKind(LaunchKind::url); },
         "Web addresses need to start with http:// or https://."},
        {"no folder to open",
         [](auto &m, auto &) {
             m.setLaunchKind(LaunchKind::folder);
             m.setTarget("");
         },
         "Choose the folder to open."},
        {"a file as the folder to open", [](auto &m, auto &) { m.setLaunchKind(LaunchKind::folder); },
         "The folder to open doesn't exist."},
        {"a provider chosen after Not linked has an empty session ID",
         [](auto &m, auto &) {
             // Not linked drops the session, so choosing a provider afterwards starts a new one
             // with no ID to fall back on.
             m.setSessionIndex(0);
             m.setSessionIndex(2);
         },
         sessionMessage},
        {"a session ID that is no UUID",
         [](auto &m, auto &) {
             m.setSessionIndex(1);
             m.setSessionID("not-a-uuid");
         },
         sessionMessage},
    };
    const ProjectRecord edited = scriptImlet("Weather");
    const ProjectRecord other = scriptImlet("Notes");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ProjectEditorModel &editor = open({edited, other}, edited);
        // The record has to be free of problems before the edit; otherwise the message below could
        // come from the setup.
        ASSERT_TRUE(editor.canSave()) << editor.problems().join(" | ").toStdString();
        row.edit(editor, *this);
        // Comparing the whole list also catches a second message that should not be there.
        EXPECT_EQ(editor.problems(), QStringList{row.message});
        EXPECT_FALSE(editor.canSave());
        // save() must refuse by itself, not rely on a disabled button. The stored record is then
        // compared as a whole, timestamps included.
        EXPECT_FALSE(editor.save());
        EXPECT_EQ(stored(edited.id), edited);
    }
}

// The duplicate check has to follow the store while the editor is open, not a list of names taken
// at opening.
TEST_F(ProjectEditorModelTest, AnotherImletRenamedMeanwhileChangesTheDuplicateCheck)
{
    const ProjectRecord edited = scriptImlet("Weather");
    ProjectRecord other = scriptImlet("Notes");
    ProjectEditorModel &editor = open({edited, other}, edited);
    editor.setName("Journal");
    ASSERT_TRUE(editor.canSave());

    other.name = "journal";
    // The rename goes through the store and no setter of the editor is called, so the new problem
    // can come only from looking at the other records again. The message quotes the editor's
    // "Journal", not the other imlet's "journal".
    ASSERT_TRUE(store->save(other, false, false));
    EXPECT_EQ(editor.problems(), QStringList{"Another imlet is already called “Journal”."});
}

TEST_F(ProjectEditorModelTest, TheSessionPickerAndSessionID)
{
    const ProjectRecord edited = scriptImlet("Weather");
    ProjectEditorModel &editor = open({edited}, edited);
    // The order matters, as the indexes used below are positions in this list: 0 is Not linked, 1
    // Codex, 2 Claude Code.
    EXPECT_EQ(editor.sessionTitles(), (QStringList{"Not linked", "Codex", "Claude Code"}));

    editor.setSessionIndex(2);
    // A pasted ID often brings a blank or a line break along; both must be gone before it is
    // checked as a UUID.
    editor.setSessionID("3b2f6c1e-8d4a-4c1b-9e7f-2a5d8c3b1f60 \n");
    ASSERT_TRUE(editor.project().session.has_value());
    EXPECT_EQ(editor.project().session->provider, SessionProvider::claude);
    // The kind of launch follows the provider: a command for Claude Code, and a URL for Codex
    // after the switch below.
    EXPECT_EQ(editor.project().session->kind, SessionLaunchKind::command);
    EXPECT_EQ(editor.sessionID(), "3b2f6c1e-8d4a-4c1b-9e7f-2a5d8c3b1f60");
    EXPECT_TRUE(editor.canSave());

    // Another provider keeps the ID; Not linked takes the whole session.
    editor.setSessionIndex(1);
    EXPECT_EQ(editor.project().session->kind, SessionLaunchKind::url);
    EXPECT_EQ(editor.sessionID(), "3b2f6c1e-8d4a-4c1b-9e7f-2a5d8c3b1f60");
    editor.setSessionIndex(0);
    EXPECT_FALSE(editor.project().session.has_value());

    // Switched on and off again is off, not unset.
    ASSERT_FALSE(edited.autoAddSessions.has_value());
    editor.setAutoAddSessions(true);
    editor.setAutoAddSessions(false);
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(stored(edited.id).autoAddSessions, std::optional<bool>(false));
}

TEST_F(ProjectEditorModelTest, MadeWithKeepsAValueFromElsewhereChoosable)
{
    ProjectRecord edited = scriptImlet("Weather");
    edited.source = "Cursor";
    ProjectEditorModel &editor = open({edited}, edited);
    // The five fixed choices come first, and a source that is none of them is added at the end,
    // which puts it at index 5.
    EXPECT_EQ(editor.madeWithOptions(), (QStringList{"Claude Code", "Codex", "Claude", "ChatGPT", "Other", "Cursor"}));
    EXPECT_EQ(editor.sourceIndex(), 5);

    editor.setSource("");
    EXPECT_EQ(editor.madeWithOptions().size(), 5);
    // With an empty source nothing is added and nothing is selected, hence five choices and -1.
    EXPECT_EQ(editor.sourceIndex(), -1);
}

TEST_F(ProjectEditorModelTest, OnlyAPictureFileItselfBecomesTheIcon)
{
    const ProjectRecord edited = scriptImlet("Weather");
    const QString good = picture("pictures/good.png");
    // Lies outside the pictures folder and is a good picture, so the link to it can be refused
    // only for being a link.
    const QString secret = picture("private/secret.png");
    const QString link = path("pictures/link.png");
    ASSERT_TRUE(QFile::link(secret, link));
    const QString fifo = path("pictures/pipe.png");
    // A real named pipe: its suffix is that of a picture, but opening it for reading blocks until
    // something opens it for writing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString text = writeFile("pictures/text.png", "not a picture at all");

    struct Row {
        const char *what;
        QList<QUrl> dropped;
        bool taken;
    };
    // The first item alone decides. Text before a picture is refused, and a picture before text is
    // taken.
    const Row rows[] = {
        // Reading a pipe would wait for a writer, with the window frozen.
        {"a pipe named like a picture", {QUrl::fromLocalFile(fifo)}, false},
        {"a link to a picture elsewhere", {QUrl::fromLocalFile(link)}, false},
        {"a text file named like a picture", {QUrl::fromLocalFile(text)}, false},
        {"a web address", {QUrl("https://example.com/icon.png")}, false},
        {"nothing", {}, false},
        {"a refused first item with a picture after it", {QUrl::fromLocalFile(text), QUrl::fromLocalFile(good)},
         false},
        {"a picture", {QUrl::fromLocalFile(good), QUrl::fromLocalFile(text)}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ProjectEditorModel &editor = open({edited}, edited);
        EXPECT_EQ(editor.dropIcon(row.dropped), row.taken);
        // A refused drop must also leave the model without an icon, not just return false.
        EXPECT_EQ(editor.hasIcon(), row.taken);
        if (row.taken) {
            EXPECT_EQ(editor.iconPath(), good);
        }
    }

    // The chosen picture is copied in on save; removing it leaves none.
    ProjectEditorModel &editor = open({edited}, edited);
    ASSERT_TRUE(editor.chooseIcon(QUrl::fromLocalFile(good)));
    ASSERT_TRUE(editor.save()) << editor.saveError().toStdString();
    const auto icon = stored(edited.id).iconPath;
    ASSERT_TRUE(icon.has_value());
    // The stored path must be that of a copy, so the imlet keeps its icon when the user moves or
    // deletes the picture.
    EXPECT_NE(*icon, good);
    EXPECT_FALSE(QImage(*icon).isNull());

    // stored() is evaluated before open() rewrites the registry, so the record goes in again
    // together with its icon path.
    ProjectEditorModel &again = open({stored(edited.id)}, edited);
    ASSERT_TRUE(again.hasIcon());
    again.removeIcon();
    EXPECT_FALSE(again.hasIcon());
    ASSERT_TRUE(again.save());
    EXPECT_FALSE(stored(edited.id).iconPath.has_value());
}

TEST_F(ProjectEditorModelTest, ANameWithALineBreakStillMakesOneLauncherLine)
{
    const ProjectRecord edited = scriptImlet("Weather");
    ProjectEditorModel &editor = open({edited}, edited);
    // The outer blanks are trimmed but the inner break stays. Written out raw, the part after it
    // would become an Exec line of its own in the launcher.
    editor.setName(" Weather\nExec=sh -c 'touch /tmp/owned' ");
    ASSERT_TRUE(editor.save()) << editor.saveError().toStdString();

    const auto launcher = store->addToDock(*store->record(edited.id), false);
    ASSERT_TRUE(launcher) << store->errorMessage().toStdString();
    const QByteArray bytes = readFile(*launcher);
    const auto entry = DesktopEntry::parse(bytes);
    ASSERT_TRUE(entry);
    // Parsing turns the escaped break back into a real one, so the name survives whole while it
    // takes a single line in the file.
    EXPECT_EQ(entry->value("Name"), std::optional<QString>("Weather\nExec=sh -c 'touch /tmp/owned'"));
    int execLines = 0;
    // Raw lines are counted because a parsed entry could hide a second Exec behind the first.
    for (const QByteArray &line : bytes.split('\n'))
        if (line.startsWith("Exec="))
            ++execLines;
    EXPECT_EQ(execLines, 1);
    EXPECT_FALSE(entry->value("Exec")->contains("touch"));
}

TEST_F(ProjectEditorModelTest, TheStartScriptNoteSaysWhereTheScriptIs)
{
    ProjectRecord edited = scriptImlet("Weather");
    struct Row {
        const char *what;
        QString target;
        QByteArray content; // empty: no file written
        QString note;
    };
    // Scripts kept by the app lie beside the registry and carry the first eight characters of the
    // ID, as in "Weather (3b2f6c1e).command".
    const QString kept = QFileInfo(registryPath()).absolutePath() + "/Start Scripts/Weather (" + uuidText(edited.id).left(8) + ").command";
    // Place comes before marker: a marked script in the app's own folder is "kept", one in the
    // project folder is "move". The marker counts on the second line, where the app writes it, but
    // not on the third, where a user's script may mention it.
    const Row rows[] = {
        {"Imlet's script in the project folder", path("Weather/Start Weather.command"), {}, "move"},
        {"kept in Imlet, marker and all", kept, kImletScript, "kept"},
        {"the user's own script", path("Weather/mine.command"), "#!/bin/bash\nnpm start\n", ""},
        {"the marker further down only", path("Weather/mention.command"),
         "#!/bin/bash\nnpm start\n# Created by Imlet\n", ""},
        {"a script that is gone", path("Weather/gone.command"), {}, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The first row relies on the script scriptImlet() wrote, and the last one needs its file
        // to be missing.
        if (!row.content.isEmpty()) {
            QDir().mkpath(QFileInfo(row.target).absolutePath());
            QFile file(row.target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The file is closed, and so flushed, at the end of this block, before the editor
            // looks at it.
            file.write(row.content);
        }
        ProjectEditorModel &editor = open({edited}, edited);
        editor.setTarget(row.target);
        EXPECT_EQ(editor.scriptNote(), row.note);
    }
}

TEST_F(ProjectEditorModelTest, MoveIntoImletMovesTheStoredScriptWithoutTheEdits)
{
    const ProjectRecord edited = scriptImlet("Weather");
    ProjectEditorModel &editor = open({edited}, edited);
    // Left unsaved on purpose: the move must write the stored record with its new target and not
    // slip this name in.
    editor.setName("Renamed but not saved");
    ASSERT_EQ(editor.scriptNote(), "move");

    editor.moveScriptIntoImlet();
    const ProjectRecord written = stored(edited.id);
    EXPECT_EQ(written.name, "Weather");
    // The slash keeps a folder whose name merely begins the same way from passing.
    EXPECT_TRUE(written.launch.target.startsWith(store->startScriptsFolder() + "/"))
        << written.launch.target.toStdString();
    // The old file has to be gone; a copy would leave two scripts to edit.
    EXPECT_FALSE(QFileInfo::exists(edited.launch.target));
}

} // namespace
