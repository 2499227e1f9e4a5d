/*
 * Checks what happens when an imlet's project folder has moved: relink stores the new folder,
 * carries the start target over where it lay inside the old one, and reports a target that isn't
 * there. Each row of the table saves a record, relinks it to the same new folder and compares the
 * stored target, the notice and the error. Other tests cover when a folder counts as missing, a
 * registry that refuses the save, and the round trip in which the store asks for a folder and
 * takes the answer as an id text and a URL.
 */
#include "RegistryStore.h"
#include "UuidText.h"

#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

// Stands in the global namespace, where QString lives, so that googletest finds it by
// argument-dependent lookup and prints the text when a comparison fails.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kStamp = QStringLiteral("2025-03-14T09:26:53.589Z");

ProjectRecord siteRecord(const QString &projectPath, LaunchKind kind, const QString &target)
{
    return ProjectRecord(QUuid::createUuid(), QStringLiteral("site"), QStringLiteral("A site."),
                         QStringLiteral("Other"), projectPath, LaunchAction{kind, target}, std::nullopt, std::nullopt,
                         false, kStamp, kStamp);
}

// Texts of the rows name the sandbox's home as "$HOME".
struct RelinkRow {
    const char *name;
    const char *projectPath;
    LaunchKind kind;
    const char *target;
    std::vector<const char *> files; // made inside the home before the relink
    const char *storedTarget;
    const char *error; // empty: the notice "Relinked site" instead
};

void PrintTo(const RelinkRow &row, std::ostream *out)
{
    *out << row.name;
}

const char *const kNewFolder = "$HOME/work/site";

class RelinkKinds : public Sandbox, public ::testing::WithParamInterface<RelinkRow>
{
protected:
    // Replaces $HOME but leaves "~" alone, so that rows can show whether the store keeps the short
    // spelling or writes the path out.
    QString expanded(const char *text) const
    {
        return QString::fromUtf8(text).replace(QStringLiteral("$HOME"), home());
    }
};

TEST_P(RelinkKinds, CarriesTheTargetOverOnlyWhenItLayInsideAndExists)
{
    const RelinkRow &row = GetParam();
    QDir().mkpath(expanded(kNewFolder));
    for (const char *file : row.files)
        writeFile(QString::fromUtf8(file), "#!/bin/bash\n", 0700);
    RegistryStore store(registryPath());
    store.start();
    const ProjectRecord record = siteRecord(expanded(row.projectPath), row.kind, expanded(row.target));
    ASSERT_TRUE(store.save(record));
    // Cleared so that the selection checked below can come from the relink alone, not from the
    // save.
    store.setSelectedID(std::nullopt);

    // True even in the rows that expect an error: the new folder is stored, and the error is about
    // the start target.
    EXPECT_TRUE(store.relink(record, expanded(kNewFolder)));

    const auto stored = store.record(record.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->projectPath, expanded(kNewFolder));
    EXPECT_EQ(stored->launch.kind, row.kind);
    EXPECT_EQ(stored->launch.target, expanded(row.storedTarget));
    EXPECT_NE(stored->updatedAt, kStamp);
    EXPECT_EQ(store.selectedID(), record.id);
    if (QString::fromUtf8(row.error).isEmpty()) {
        EXPECT_EQ(store.notice(), QStringLiteral("Relinked site"));
        EXPECT_EQ(store.errorMessage(), QString());
    } else {
        EXPECT_EQ(store.errorMessage(), expanded(row.error));
        EXPECT_EQ(store.notice(), QString());
    }
}

// In the first row ~/code/site/start.command lies in ~/code/site, and the rest, start.command,
// exists in the new folder, so the full new path is stored. ~/code/site-old/run.command begins
// with the same letters but goes on with "-" where a "/" is needed; the file at work/site-old
// would expose a mere swap of the text. Missing targets are reported for commands and files, not
// for folders or web addresses.
const RelinkRow kRelinkRows[] = {
    {"start script found in the new folder", "~/code/site", LaunchKind::command, "~/code/site/start.command",
     {"work/site/start.command"}, "$HOME/work/site/start.command", ""},
    {"start script missing from the new folder keeps its text and is named", "~/code/site", LaunchKind::command,
     "~/code/site/start.command", {}, "~/code/site/start.command",
     "site now points to $HOME/work/site, but its start target ~/code/site/start.command isn't there. "
     "Check it in Edit Imlet."},
    {"a sibling folder that shares the name's beginning is not inside", "~/code/site", LaunchKind::command,
     "~/code/site-old/run.command", {"code/site-old/run.command", "work/site-old/run.command"},
     "~/code/site-old/run.command", ""},
    {"a missing target outside the old folder is reported", "~/code/site", LaunchKind::file, "/nowhere/notes.txt", {},
     "/nowhere/notes.txt",
     "site now points to $HOME/work/site, but its start target /nowhere/notes.txt isn't there. Check it in Edit Imlet."},
    {"file inside the old folder", "~/code/site", LaunchKind::file, "~/code/site/docs/index.html",
     {"work/site/docs/index.html"}, "$HOME/work/site/docs/index.html", ""},
    {"folder target equal to the project folder", "~/code/site", LaunchKind::folder, "~/code/site", {},
     "$HOME/work/site", ""},
    {"a missing folder target is no error", "~/code/site", LaunchKind::folder, "~/code/site/public", {},
     "~/code/site/public", ""},
    {"a web address keeps its target", "~/code/site", LaunchKind::url, "http://localhost:3000/", {},
     "http://localhost:3000/", ""},
    {"a web address whose text looks like a path inside is still not touched", "~/code/site", LaunchKind::url,
     "~/code/site/start.command", {"work/site/start.command"}, "~/code/site/start.command", ""},
    {"no launch at all", "~/code/site", LaunchKind::none, "", {}, "", ""},
    {"folder and target written out in full", "$HOME/code/site", LaunchKind::command,
     "$HOME/code/site/start.command", {"work/site/start.command"}, "$HOME/work/site/start.command", ""},
};

// googletest takes letters, digits and underscores in these names, so "no launch at all" becomes
// no_launch_at_all. Two rows that differ in punctuation alone would clash.
INSTANTIATE_TEST_SUITE_P(Relink, RelinkKinds, ::testing::ValuesIn(kRelinkRows), [](const auto &info) {
    std::string name = info.param.name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

class RelinkTest : public Sandbox
{
};

// An empty path gives nothing to look for and is not missing; a plain file at the path counts as
// present, since the question is whether anything stands there.
TEST_F(RelinkTest, AFolderIsMissingOnlyWhenNothingStandsAtItsPath)
{
    writeFile(QStringLiteral("notes.txt"), "a file, not a folder");
    QDir().mkpath(path(QStringLiteral("code/site")));
    RegistryStore store(registryPath());
    store.start();
    const struct {
        const char *name;
        QString projectPath;
        bool missing;
    } rows[] = {
        {"no project folder", QString(), false},
        {"nothing at ~/gone", QStringLiteral("~/gone"), true},
        {"nothing at a full path", path(QStringLiteral("gone")), true},
        {"a folder under ~", QStringLiteral("~/code/site"), false},
        {"a folder written out in full", path(QStringLiteral("code/site")), false},
        {"a file stands there", QStringLiteral("~/notes.txt"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(store.isFolderMissing(siteRecord(row.projectPath, LaunchKind::none, QString())), row.missing);
    }
}

// A relink whose save was refused claims nothing: the save's own error stays,
// and neither "Relinked …" nor the start-target text follows.
TEST_F(RelinkTest, ARefusedSaveKeepsItsErrorAndChangesNothing)
{
    // Broken before the store starts, so that start() fails to read it and later saves are
    // refused.
    writeFile(QStringLiteral(".local/share/Imlet/projects.json"), "{ broken");
    writeFile(QStringLiteral("work/site/start.command"), "#!/bin/bash\n", 0700);
    RegistryStore store(registryPath());
    store.start();
    ASSERT_TRUE(store.isRegistryUnreadable());
    const QString refusal = QStringLiteral(
        "Imlet can't save changes because the project registry could not be read. Fix or restore projects.json first.");

    // The first target exists in the new folder and would bring the notice, the second doesn't and
    // would bring the start-target error; the refusal has to win over both.
    for (const char *target : {"~/code/site/start.command", "~/code/site/gone.command"}) {
        SCOPED_TRACE(target);
        // Clears what start() or the row before left, so the texts checked below come from this
        // relink.
        store.setNotice(QString());
        store.setErrorMessage(QString());

        const bool saved = store.relink(siteRecord(QStringLiteral("~/code/site"), LaunchKind::command,
                                                   QString::fromUtf8(target)),
                                        path(QStringLiteral("work/site")));

        EXPECT_FALSE(saved);
        EXPECT_EQ(store.errorMessage(), refusal);
        EXPECT_EQ(store.notice(), QString());
        // The damaged file keeps its bytes, so the user can still repair it.
        EXPECT_EQ(readFile(registryPath()), QByteArray("{ broken"));
        EXPECT_TRUE(store.projects().isEmpty());
    }
}

TEST_F(RelinkTest, TheWindowIsAskedForTheFolderAndItsAnswerRelinks)
{
    writeFile(QStringLiteral("work/site/start.command"), "#!/bin/bash\n", 0700);
    RegistryStore store(registryPath());
    store.start();
    const ProjectRecord record = siteRecord(QStringLiteral("~/code/site"), LaunchKind::command,
                                            QStringLiteral("~/code/site/start.command"));
    ASSERT_TRUE(store.save(record));
    QSignalSpy asked(&store, &RegistryStore::relinkAsked);

    // Asking sends the id as text and the question, and leaves the folder as it was; the answer
    // comes back through the relink that takes an id text and a URL.
    store.askRelink(record);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), uuidText(record.id));
    EXPECT_EQ(asked.at(0).at(1).toString(), QStringLiteral("Where is site now?"));

    // The first answer has a proper folder but no valid id, the second a valid id but an address
    // that is no local file; neither may touch the record.
    store.relink(QStringLiteral("https://example.com/"), QUrl::fromLocalFile(path(QStringLiteral("work/site"))));
    store.relink(uuidText(record.id), QUrl(QStringLiteral("https://example.com/work/site")));
    EXPECT_EQ(store.record(record.id)->projectPath, QStringLiteral("~/code/site")) << "only a folder answers";

    store.relink(uuidText(record.id), QUrl::fromLocalFile(path(QStringLiteral("work/site"))));
    EXPECT_EQ(store.record(record.id)->projectPath, path(QStringLiteral("work/site")));
    EXPECT_EQ(store.record(record.id)->launch.target, path(QStringLiteral("work/site/start.command")));
    EXPECT_EQ(store.notice(), QStringLiteral("Relinked site"));
}

}
