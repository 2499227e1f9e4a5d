/*
 * Checks which applications are offered for an imlet's target, and what happens when one of them
 * is picked. The first tests call OpenerApps::openerApps directly with a fake application source
 * and compare names in order. The later ones drive OpenerAppList, which looks its applications up
 * in the background, so they wait for an answer before reading the list. Picking an entry goes
 * through the RegistryStore given to the list, and recording fakes show what would have been
 * launched. The fake source is keyed by content type, so a test steers a lookup by setting the
 * answer for the type its target leads to.
 */
#include "OpenerApps.h"

#include "QmlValues.h"
#include "RegistryStore.h"
#include "Timestamp.h"

#include "support/FakeAppInfoSource.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using App = AppInfoSource::App;

// These are the types lookups are keyed by: a link is asked about as the handler type of its
// scheme, a file as its own content type.
const QString kHttps = QStringLiteral("x-scheme-handler/https");
const QString kHttp = QStringLiteral("x-scheme-handler/http");
const QString kMarkdown = QStringLiteral("text/markdown");

// Supplies one markdown file inside the sandbox, a handful of applications and the fake source
// that answers for them. GoogleTest builds a new fixture for each test, so answers set in one test
// do not reach the next.
class OpenerAppsTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        notes = writeFile(QStringLiteral("Projects/notes.md"), "# Notes\n");
        // The file's type is fixed here, so whatever a test sets for kMarkdown is the answer for
        // notes.md.
        apps.setFileType(notes, kMarkdown);
    }

    // Each call makes a new id. A test that needs the same imlet in the store and in the list has
    // to keep the returned record instead of calling this twice.
    static ProjectRecord imlet(LaunchKind kind, const QString &target)
    {
        return ProjectRecord(QUuid::createUuid(), QStringLiteral("Notes"), "", "Other", QStringLiteral("~/Projects"),
                             LaunchAction{kind, target}, std::nullopt, std::nullopt, false, timestampNow(),
                             timestampNow());
    }
    // Keeps order and repeats, so comparing the result checks the sorting and the removal of
    // duplicates at once.
    QStringList names(const QList<App> &list)
    {
        QStringList result;
        for (const App &app : list)
            result << app.name;
        return result;
    }

    // The icons come in two forms on purpose: most are theme names, while Writer's is an absolute
    // path. The list has to hand these to QML differently, as iconName or as iconSource.
    const App editor = FakeAppInfoSource::app(QStringLiteral("org.gnome.TextEditor.desktop"), "Text Editor",
                                              "org.gnome.TextEditor");
    const App writer = FakeAppInfoSource::app(QStringLiteral("writer.desktop"), "Writer", "/opt/writer/icon.png");
    const App code = FakeAppInfoSource::app(QStringLiteral("code.desktop"), "Visual Studio Code", "vscode");
    const App firefox = FakeAppInfoSource::app(QStringLiteral("firefox-esr.desktop"), "Firefox ESR", "firefox-esr");
    const App chromium = FakeAppInfoSource::app(QStringLiteral("chromium.desktop"), "Chromium", "chromium");

    FakeAppInfoSource apps;
    QString notes;
};

TEST_F(OpenerAppsTest, ListsTheDefaultFirstAndEveryApplicationOnce)
{
    // `listed` is what the source returns for the type, `preferred` its default, and `shown` the
    // names expected after merging. With {code, editor, code, writer} and code as default, code
    // leads once, and editor and writer follow in their listed order.
    struct Row {
        const char *catches;
        QList<App> listed;
        std::optional<App> preferred;
        QStringList shown;
    };
    const Row rows[] = {
        {"the desktop's order without a default", {editor, writer, code}, std::nullopt,
         {"Text Editor", "Writer", "Visual Studio Code"}},
        {"the default moves to the front", {editor, writer, code}, code, {"Visual Studio Code", "Text Editor", "Writer"}},
        {"a default listed twice shows once", {code, editor, code, writer}, code,
         {"Visual Studio Code", "Text Editor", "Writer"}},
        {"a repeated entry keeps its first place", {editor, writer, editor}, std::nullopt, {"Text Editor", "Writer"}},
        {"a default the list lacks still leads", {editor}, writer, {"Writer", "Text Editor"}},
        {"nothing registered", {}, std::nullopt, {}},
    };
    for (const Row &row : rows) {
        // Replaces the answer of the row before, so the rows can share one source.
        apps.setApps(kMarkdown, row.listed, row.preferred);
        EXPECT_EQ(names(OpenerApps::openerApps(imlet(LaunchKind::file, "~/Projects/notes.md"), apps)), row.shown)
            << row.catches;
    }
    // The file was asked about with "~" expanded.
    EXPECT_EQ(apps.filesAsked().last(), notes);

    // An imlet without a target has no file to ask about.
    const QStringList typesBefore = apps.typesAsked();
    // The target is two spaces, not an empty string, so blank text has to count as no target too.
    // The unchanged typesAsked() shows that the source was not even consulted.
    EXPECT_TRUE(OpenerApps::openerApps(imlet(LaunchKind::file, "  "), apps).isEmpty());
    EXPECT_EQ(apps.typesAsked(), typesBefore);
}

TEST_F(OpenerAppsTest, LinksAskForTheirSchemesHandlersAndOtherSchemesForTheBrowsers)
{
    // The two schemes get different answers, so the names alone tell which handler type was used:
    // Firefox ESR first means https, Chromium alone means http.
    apps.setApps(kHttps, {chromium, firefox}, firefox);
    apps.setApps(kHttp, {chromium}, chromium);
    struct Row {
        const char *catches;
        QString target;
        // Holds no value when the link must not lead to any question at all, which is stricter
        // than an empty answer.
        std::optional<QString> asked;
        QStringList shown;
    };
    const Row rows[] = {
        {"https link", QStringLiteral("https://example.com/docs"), kHttps, {"Firefox ESR", "Chromium"}},
        {"capitalised scheme", QStringLiteral("HTTP://example.com/"), kHttp, {"Chromium"}},
        {"another scheme lists the web browsers", QStringLiteral("ftp://example.com/file"), kHttps,
         {"Firefox ESR", "Chromium"}},
        {"no scheme lists the web browsers", QStringLiteral("example.com"), kHttps, {"Firefox ESR", "Chromium"}},
        {"unparsable link lists nothing", QStringLiteral("http://exa mple.com"), std::nullopt, {}},
        {"empty link lists nothing", QString(), std::nullopt, {}},
    };
    for (const Row &row : rows) {
        // typesAsked() grows over the whole test. Remembering its size first lets mid(before) pick
        // out just the questions of this row, and also catches a link that is asked about twice.
        const qsizetype before = apps.typesAsked().size();
        EXPECT_EQ(names(OpenerApps::openerApps(imlet(LaunchKind::url, row.target), apps)), row.shown) << row.catches;
        const QStringList asked = apps.typesAsked().mid(before);
        EXPECT_EQ(asked, row.asked ? QStringList{*row.asked} : QStringList{}) << row.catches;
    }
}

TEST_F(OpenerAppsTest, TheListFollowsTheTargetAndOpensThroughTheStore)
{
    // Neither recorder is passed to the list or the store. They are declared first so that they
    // are in place before anything can be opened, and outlive both.
    RecordingLauncher launcher;
    RecordingOpener opener;
    apps.setApps(kMarkdown, {editor, writer}, writer);
    apps.setApps(kHttps, {chromium, firefox}, firefox);
    // Kept in a variable because its id ties together the registry file, the list and the later
    // lookups in the store.
    ProjectRecord record = imlet(LaunchKind::file, QStringLiteral("~/Projects/notes.md"));
    writeRegistry({record});
    const std::unique_ptr<RegistryStore> store = startedStore(registryPath());

    OpenerAppList list;
    list.setStore(store.get());
    list.setProject(QmlValues::record(record));
    EXPECT_EQ(list.menuTitle(), QStringLiteral("Open With"));
    EXPECT_EQ(list.help(), QStringLiteral("Open the file"));
    // The lookup answers later, so the list has to be waited for. The title and the help text
    // above depend on the target alone and are right at once.
    ASSERT_TRUE(waitUntil([&] { return list.apps().size() == 2; }));
    const QVariantMap first = list.apps().at(0).toMap();
    EXPECT_EQ(first.value("name"), QStringLiteral("Writer"));
    // Writer is the default and therefore comes first. Its icon is a path, so it arrives as a file
    // URL; Text Editor's theme name arrives under iconName.
    EXPECT_EQ(first.value("iconSource").toUrl(), QUrl::fromLocalFile("/opt/writer/icon.png"));
    EXPECT_EQ(list.apps().at(1).toMap().value("iconName"), QStringLiteral("org.gnome.TextEditor"));

    // Index 1 refers to the list as shown, Writer then Text Editor, not to the order the source
    // gave. The launch must therefore carry the editor's entry.
    list.open(1);
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0].entry, editor.entry);
    EXPECT_EQ(launcher.launches[0].uris, QList<QUrl>{QUrl::fromLocalFile(notes)});
    EXPECT_TRUE(store->record(record.id)->lastOpenedAt.has_value());
    EXPECT_TRUE(launcher.starts.isEmpty());
    // An index past the end of the two entries is ignored, so the launch count stays at 1.
    list.open(7);
    EXPECT_EQ(launcher.launches.size(), 1);

    // A new target: the old list stays until the new one is known.
    record.launch = LaunchAction{LaunchKind::url, QStringLiteral("javascript:alert(1)")};
    // The new link is saved first because opening goes through the store, and the list is then
    // given the store's own copy of the record.
    ASSERT_TRUE(store->save(record, false, false));
    // The old and the new list both hold two applications, so their size cannot show that the
    // answer came. The signal does, and the spy must exist before setProject() starts the lookup.
    QSignalSpy changed(&list, &OpenerAppList::appsChanged);
    list.setProject(QmlValues::record(*store->record(record.id)));
    EXPECT_EQ(list.apps().size(), 2);
    EXPECT_EQ(list.menuTitle(), QStringLiteral("Open in"));
    EXPECT_EQ(list.help(), QStringLiteral("Open javascript:alert(1)"));
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(list.apps().at(0).toMap().value("name"), QStringLiteral("Firefox ESR"));

    // The browsers are offered, but an address that is not the web's goes
    // to none of them.
    list.open(0);
    EXPECT_EQ(launcher.launches.size(), 1);
    EXPECT_FALSE(store->errorMessage().isEmpty());
    EXPECT_TRUE(opener.opened.isEmpty());
}

// Two lookups overlap and the older one finishes last. Its answer must not replace the list of the
// newer target.
TEST_F(OpenerAppsTest, ALateAnswerForAnEarlierTargetIsDropped)
{
    apps.setApps(kMarkdown, {editor});
    apps.setApps(kHttps, {firefox});
    QSemaphore release;
    // The semaphore starts at zero, so the markdown lookup blocks in its worker thread until
    // release() below, while the https lookup runs past it.
    apps.setBeforeAnswer(kMarkdown, [&] { release.acquire(); });

    OpenerAppList list;
    list.setProject(QmlValues::record(imlet(LaunchKind::file, QStringLiteral("~/Projects/notes.md"))));
    // Waits until the first lookup has really begun. Otherwise the target could change before
    // there was an answer to hold back.
    ASSERT_TRUE(waitUntil([&] { return apps.typesAsked().contains(kMarkdown); }));
    list.setProject(QmlValues::record(imlet(LaunchKind::url, QStringLiteral("https://example.com/"))));
    ASSERT_TRUE(waitUntil([&] { return list.apps().size() == 1; }));
    EXPECT_EQ(list.apps().at(0).toMap().value("name"), QStringLiteral("Firefox ESR"));

    // Created after the Firefox list has arrived, so that anything it counts can only come from
    // the late answer.
    QSignalSpy changed(&list, &OpenerAppList::appsChanged);
    release.release();
    // Once the held-back answer is in, nothing has changed.
    ASSERT_TRUE(waitUntil([&] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    // An idle pool means the worker is done, but its answer may still be queued for this thread.
    // Without running the events, a count of zero would prove nothing.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(list.apps().at(0).toMap().value("name"), QStringLiteral("Firefox ESR"));
}

}
