#include "CommandBus.h"
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "AppLocations.h"
#include "DesktopEntry.h"
#include "XdgPaths.h"
#include "ManagedRun.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

// An empty result means a valid file. A tool that is not installed or takes over a minute gives a
// text as well, so the check cannot pass without the tool having run to its end.
QString validatorComplaints(const QString &path)
{
    QProcess validator;
    validator.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validator.waitForFinished(60000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString said = QString::fromUtf8(validator.readAllStandardOutput() + validator.readAllStandardError());
    if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0)
        return said.isEmpty() ? QStringLiteral("desktop-file-validate failed") : said;
    QStringList faults;
    // The tool can exit with 0 and still print warnings, so its output is searched too. Lines that
    // are neither errors nor warnings, such as hints, are dropped and do not fail a launcher.
    for (const QString &line : said.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.contains(QLatin1String("error:")) || line.contains(QLatin1String("warning:")))
            faults << line;
    }
    return faults.join(QLatin1Char('\n'));
}

// Icon tests compare a copied file with the result of a second call, so equal arguments have to
// give equal bytes.
QByteArray pngBytes(const QSize &size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Launcher and picture file names carry the id in lower case, while links, the X-Imlet-Id key and
// the icon and session files use uuidText() unchanged. Mixing the two looks for a different file
// on a case-sensitive file system.
QString lowerID(const QUuid &id)
{
    return uuidText(id).toLower();
}

// Expected in full for a well-formed link whose id belongs to no record; a link that cannot be
// read gets a different message.
const QString kGone =
    QStringLiteral("This app-menu shortcut's imlet is no longer in Imlet. Remove the shortcut from your app menu.");

// The base of the link and icon fixtures too, so a change to a helper here reaches their rows as
// well.
class LaunchersTest : public Sandbox
{
protected:
    // Each record gets a fresh random id, so records with the same name stay distinct and their
    // launcher files never share a name.
    ProjectRecord imlet(const QString &name, LaunchKind kind, const QString &target = QString())
    {
        return ProjectRecord(QUuid::createUuid(), name, "", "Codex", path("projects"), LaunchAction{kind, target},
                             std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
    }

    // The script is written with mode 0700 because it is executed directly, and its path becomes
    // the target of the start action. The project path moves from the shared folder to the
    // script's own one.
    ProjectRecord commandImlet(const QString &name, const QByteArray &script)
    {
        const QString folder = "projects/" + name;
        const QString scriptPath = writeFile(folder + "/Start " + name + ".command", "#!/bin/sh\n" + script, 0700);
        ProjectRecord record = imlet(name, LaunchKind::command, scriptPath);
        record.projectPath = path(folder);
        return record;
    }

    // The records have to be on disk first: startedStore() is told only where the registry is, not
    // what is in it.
    std::unique_ptr<RegistryStore> storeWith(const QList<ProjectRecord> &records)
    {
        writeRegistry(records);
        return startedStore(registryPath());
    }

    // The user's own application folder below the sandbox home.
    QString applications() const { return path(".local/share/applications"); }
    // Removing shortcuts searches this folder as well as the application folder.
    QString legacyFolder() const { return path("Applications/Imlet Shortcuts"); }
    // Spells out the name the store is expected to choose, so a change of the naming scheme has to
    // be made here too.
    QString launcherOf(const QUuid &id) const
    {
        return applications() + "/local.imlet.shortcut." + lowerID(id) + ".desktop";
    }

    // The least a launcher needs to be recognised by its content: X-Imlet-Id ties it to the imlet
    // whatever the file is called.
    static QString launcherText(const QUuid &id)
    {
        return "[Desktop Entry]\nType=Application\nName=Old\nExec=/usr/bin/true\nX-Imlet-Id=" + uuidText(id) + "\n";
    }

    // The names in a folder, sorted, as one text that reads well in a failure.
    static std::string entriesOf(const QString &folder)
    {
        // Hidden and System bring dot files and pipes into the list, so leftovers of those kinds
        // show up too. A folder that does not exist lists as empty, so an expected "" covers both
        // an empty and an absent folder.
        return QDir(folder)
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)
            .join(" | ")
            .toStdString();
    }
    // Joins as entriesOf() does but does not sort, so callers have to give the names in sorted
    // order.
    static std::string names(const QStringList &list) { return list.join(" | ").toStdString(); }

    // Returns at once when there is no run, so it can be called after rows that start nothing.
    // Otherwise it waits for the whole process group, not only its leader: kill() with signal 0
    // sends nothing, and ESRCH says that no process of the group is left.
    static void stopAndWait(RegistryStore &store, const QUuid &id)
    {
        ManagedRun *run = store.run(id);
        if (!run)
            return;
        // Read before stop(), so that run is not touched once the store has been told to end it.
        const pid_t group = run->processGroup();
        store.stop(id);
        EXPECT_TRUE(waitUntil([&] { return ::kill(-group, 0) != 0 && errno == ESRCH; }));
    }

    RecordingOpener opener;
};

// ---------------------------------------------------------------- app-menu launchers

TEST_F(LaunchersTest, MakesAValidLauncherThatRunsOnlyImletWithItsLink)
{
    // A line break in the name must not become a key of its own.
    const QString name = QStringLiteral(" Shop \"Demo\" C:\\shop\nExec=/bin/sh -c 'rm -rf ~'");
    // The record has no icon of its own, which is why the placeholder's size is expected further
    // down.
    const ProjectRecord record = imlet(name, LaunchKind::url, "http://127.0.0.1:9/");
    auto store = storeWith({record});

    const auto made = store->addToDock(record);
    ASSERT_TRUE(made) << store->errorMessage().toStdString();
    EXPECT_EQ(*made, launcherOf(record.id));
    EXPECT_TRUE(store->errorMessage().isEmpty());
    EXPECT_EQ(modeOf(*made), 0755u);
    EXPECT_EQ(validatorComplaints(*made), QString());

    const QByteArray bytes = readFile(*made);
    const QString application = AppLocations::applicationPath();
    ASSERT_FALSE(application.contains(' ')) << "this check reads the Exec line plainly";
    const QStringList lines = QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts);
    // The filter collects all lines that begin with Exec=, so a second one coming from the name
    // would make the list longer and fail the comparison.
    EXPECT_EQ(lines.filter(QRegularExpression("^Exec=")),
              QStringList{"Exec=" + application + " imlet://start/" + uuidText(record.id)});
    EXPECT_TRUE(lines.contains(QStringLiteral("Name=\\sShop \"Demo\" C:\\\\shop\\nExec=/bin/sh -c 'rm -rf ~'")))
        << bytes.constData();

    // Reading the file back must undo the escaping: the Name value has to equal the original name,
    // with its leading space and its line break.
    const auto entry = DesktopEntry::parse(bytes);
    ASSERT_TRUE(entry);
    // The lists are compared in order and in full, so an added, missing or moved key fails here.
    EXPECT_EQ(entry->keys(), QStringList({"Type", "Name", "Exec", "Icon", "StartupNotify", "X-Imlet-Id"}));
    EXPECT_EQ(entry->value("Type"), "Application");
    EXPECT_EQ(entry->value("Name"), name);
    EXPECT_EQ(entry->value("X-Imlet-Id"), uuidText(record.id));

    const QString icon = entry->value("Icon").value_or(QString());
    EXPECT_EQ(icon, applications() + "/local.imlet.shortcut." + lowerID(record.id) + ".png");
    const QImage picture(icon);
    EXPECT_EQ(picture.size(), QSize(1024, 1024));

    // A successful call also leaves a guide that names the imlet and the launcher just made; the
    // failing calls in the tests below leave none.
    ASSERT_TRUE(store->dockGuide());
    EXPECT_EQ(store->dockGuide()->project.id, record.id);
    EXPECT_EQ(store->dockGuide()->launcher, *made);
}

TEST_F(LaunchersTest, AnImletWithoutAStartActionGetsNoLauncher)
{
    const ProjectRecord record = imlet("Plain", LaunchKind::none);
    auto store = storeWith({record});

    // Refused before anything is written: the application folder stays empty or absent.
    EXPECT_FALSE(store->addToDock(record));
    EXPECT_EQ(store->errorMessage(), "Add a start action before adding this imlet to the app menu.");
    EXPECT_EQ(entriesOf(applications()), "");
    EXPECT_FALSE(store->dockGuide());
}

TEST_F(LaunchersTest, ALauncherThatCannotBeWrittenIsReported)
{
    const ProjectRecord record = imlet("Blocked", LaunchKind::url, "https://example.com/");
    auto store = storeWith({record});
    // A file where the menu's folder belongs.
    writeFile(".local/share/applications", "not a folder");

    EXPECT_FALSE(store->addToDock(record));
    // Only the beginning is fixed. Some reason has to follow it, which the size comparison checks
    // without tying the test to its wording.
    const QString prefix = "The app-menu shortcut couldn't be created. ";
    EXPECT_TRUE(store->errorMessage().startsWith(prefix)) << store->errorMessage().toStdString();
    EXPECT_GT(store->errorMessage().size(), prefix.size());
    EXPECT_FALSE(store->dockGuide());
}

TEST_F(LaunchersTest, WithoutTheGuideTheLauncherIsStillMade)
{
    const ProjectRecord record = imlet("Quiet", LaunchKind::folder, path("projects"));
    auto store = storeWith({record});
    // The second argument turns off the guide alone; the launcher is written as usual.
    EXPECT_TRUE(store->addToDock(record, false));
    EXPECT_TRUE(QFileInfo::exists(launcherOf(record.id)));
    EXPECT_FALSE(store->dockGuide());
}

TEST_F(LaunchersTest, ThePictureIsTheImletsOwnIconWhenItLoads)
{
    // Without bytes the record has no icon path at all; with bytes that are no image it has a path
    // that leads to an unusable file. Both have to end at the placeholder, and ownPicture picks
    // the checks that apply.
    struct Row {
        const char *name;
        std::optional<QByteArray> iconBytes;
        bool ownPicture;
    };
    const Row rows[] = {
        {"no icon gives the placeholder", std::nullopt, false},
        {"a picture of the imlet's own is used as it is", pngBytes({64, 48}, Qt::red), true},
        {"an icon that is no image gives the placeholder", QByteArray("not a picture"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new record for each row means a new id, so the picture read below cannot be one left
        // by an earlier row.
        ProjectRecord record = imlet("Picture", LaunchKind::url, "https://example.com/");
        if (row.iconBytes)
            record.iconPath = writeFile("pictures/" + uuidText(record.id) + ".png", *row.iconBytes);
        auto store = storeWith({record});
        ASSERT_TRUE(store->addToDock(record));
        const QImage picture(applications() + "/local.imlet.shortcut." + lowerID(record.id) + ".png");
        ASSERT_FALSE(picture.isNull());
        if (row.ownPicture) {
            // 64 by 48 is neither square nor 1024 wide, so scaling or padding would show. PNG is
            // lossless, which allows an exact comparison of the colour.
            EXPECT_EQ(picture.size(), QSize(64, 48));
            EXPECT_EQ(picture.pixelColor(10, 10), QColor(Qt::red));
        } else {
            // The placeholder sits in a clear margin, opaque where it is.
            EXPECT_EQ(picture.size(), QSize(1024, 1024));
            EXPECT_EQ(qAlpha(picture.pixel(10, 10)), 0);
            EXPECT_EQ(qAlpha(picture.pixel(512, 200)), 255);
        }
    }
}

TEST_F(LaunchersTest, AddingAgainLeavesOneLauncher)
{
    const ProjectRecord record = imlet("Twice", LaunchKind::url, "https://example.com/");
    auto store = storeWith({record});
    // One the user renamed earlier is found by the id it carries.
    writeFile(".local/share/applications/My twice.desktop", launcherText(record.id).toUtf8());

    ASSERT_TRUE(store->addToDock(record));
    ASSERT_TRUE(store->addToDock(record));
    const QString lower = lowerID(record.id);
    // The renamed launcher is gone as well: the first call replaced it with one under the regular
    // name, and the second call replaced that one instead of adding another.
    EXPECT_EQ(entriesOf(applications()),
              names({"local.imlet.shortcut." + lower + ".desktop", "local.imlet.shortcut." + lower + ".png"}));
}

TEST_F(LaunchersTest, RemovingTheImletDeletesItsLauncher)
{
    const ProjectRecord gone = imlet("Gone", LaunchKind::url, "https://example.com/");
    // A second imlet with a launcher of its own shows that removal picks out files by id; clearing
    // the whole folder would fail the last check.
    const ProjectRecord kept = imlet("Kept", LaunchKind::url, "https://example.org/");
    auto store = storeWith({gone, kept});
    ASSERT_TRUE(store->addToDock(gone));
    ASSERT_TRUE(store->addToDock(kept));

    store->remove(gone);
    EXPECT_FALSE(store->record(gone.id));
    const QString lower = lowerID(kept.id);
    EXPECT_EQ(entriesOf(applications()),
              names({"local.imlet.shortcut." + lower + ".desktop", "local.imlet.shortcut." + lower + ".png"}));
}

TEST_F(LaunchersTest, FindsLaunchersOfTheFormerNameAndInTheLegacyFolder)
{
    const ProjectRecord record = imlet("Old", LaunchKind::url, "https://example.com/");
    const QUuid other = QUuid::createUuid();
    auto store = storeWith({record});
    const QString lower = lowerID(record.id);
    const QByteArray ours = launcherText(record.id).toUtf8();

    // This text has no X-Imlet-Id, so the file can be recognised by its name alone.
    writeFile(".local/share/applications/local.tillerbook.shortcut." + lower + ".desktop", "[Desktop Entry]\n");
    writeFile(".local/share/applications/local.tillerbook.shortcut." + lower + ".png", pngBytes({8, 8}, Qt::blue));
    // The opposite case: the name says nothing and only the key inside identifies it. The id is in
    // lower case here, so the comparison with the record's id must not depend on case.
    writeFile(".local/share/applications/renamed by hand.desktop",
              launcherText(record.id).replace(uuidText(record.id), lower).toUtf8());
    writeFile("Applications/Imlet Shortcuts/local.imlet.shortcut." + lower + ".desktop", ours);
    writeFile("Applications/Imlet Shortcuts/local.imlet.shortcut." + lower + ".png", pngBytes({8, 8}, Qt::blue));
    // This file does not count as content worth keeping: the legacy folder is expected to
    // disappear although it was in there.
    writeFile("Applications/Imlet Shortcuts/.DS_Store", "finder");
    // Neighbours that are not this imlet's, and a pipe whose reader would
    // never get an answer.
    writeFile(".local/share/applications/local.imlet.shortcut." + lowerID(other) + ".desktop",
              launcherText(other).toUtf8());
    writeFile(".local/share/applications/org.example.Editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
    // The .desktop ending makes the pipe look like a launcher to a search that reads such files
    // for their id. Opening a pipe for reading normally blocks until someone opens it for writing,
    // which nobody does here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(applications() + "/pipe.desktop").constData(), 0600), 0);

    store->removeDockShortcuts(record.id);
    EXPECT_EQ(entriesOf(applications()), names({"local.imlet.shortcut." + lowerID(other) + ".desktop",
                                                "org.example.Editor.desktop", "pipe.desktop"}));
    EXPECT_FALSE(QFileInfo::exists(legacyFolder()));
}

TEST_F(LaunchersTest, ALegacyFolderWithOtherThingsInItStays)
{
    const ProjectRecord record = imlet("Old", LaunchKind::url, "https://example.com/");
    auto store = storeWith({record});
    writeFile("Applications/Imlet Shortcuts/local.imlet.shortcut." + lowerID(record.id) + ".desktop",
              launcherText(record.id).toUtf8());
    // One file that is not the imlet's is enough to keep the folder, while the launcher beside it
    // still goes.
    writeFile("Applications/Imlet Shortcuts/notes.txt", "mine");

    store->removeDockShortcuts(record.id);
    EXPECT_EQ(entriesOf(legacyFolder()), "notes.txt");
}

// ---------------------------------------------------------------- links

enum class Outcome { started, opened, shown, gone, unreadable, ignored };

// One link and what it should cause. started means a run exists, opened that the web address went
// to the opener, shown that the imlet was selected and the window asked for. gone and unreadable
// leave different error messages, and ignored leaves neither an error nor any other effect. kind
// decides which record the test builds.
struct LinkRow {
    const char *name;
    QString link; // {ID} and {id} stand for the imlet's id in upper and lower case
    LaunchKind kind;
    Outcome outcome;
};

// GoogleTest finds this through the argument's namespace and prints the row's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const LinkRow &row, std::ostream *out)
{
    *out << row.name;
}

// Adds only the row parameter that TEST_P needs; all helpers come from LaunchersTest.
class ImletLinkTest : public LaunchersTest, public ::testing::WithParamInterface<LinkRow>
{
};

TEST_P(ImletLinkTest, ActsOnStartAndOpenLinks)
{
    const LinkRow &row = GetParam();
    ProjectRecord record = row.kind == LaunchKind::command ? commandImlet("linked", "sleep 60\n")
        : row.kind == LaunchKind::url                       ? imlet("linked", LaunchKind::url, "https://example.com/")
                                                            : imlet("linked", LaunchKind::none);
    // A second imlet is selected before the link arrives, so a changed selection can be told from
    // one that was left alone.
    const ProjectRecord first = imlet("first", LaunchKind::none);
    auto store = storeWith({first, record});
    store->setSelectedID(first.id);
    // A spy records only what is emitted after it was made, so both have to exist before the link
    // is handled.
    QSignalSpy shown(store.get(), &RegistryStore::showProjectRequested);
    QSignalSpy activated(store.get(), &RegistryStore::activationRequested);

    QString link = row.link;
    // QString::replace() tells upper from lower case by default, which keeps the two placeholders
    // apart. In the row with %7B{ID}%7D the plain braces go with the placeholder, and the encoded
    // pair stays around the id.
    link.replace("{ID}", uuidText(record.id)).replace("{id}", lowerID(record.id));
    store->handleImletURL(QUrl(link));

    if (row.outcome == Outcome::unreadable) {
        // Only the beginning is compared, since the link differs from row to row.
        EXPECT_TRUE(store->errorMessage().startsWith("Imlet can't follow the link imlet://"))
            << store->errorMessage().toStdString();
    } else {
        EXPECT_EQ(store->errorMessage(), row.outcome == Outcome::gone ? kGone : QString());
    }
    // Checks both directions: a row that expects a start needs a run, and any other row must have
    // none, even though most of them use an imlet that could be started.
    EXPECT_EQ(store->run(record.id) != nullptr, row.outcome == Outcome::started);
    const QList<QUrl> opened =
        row.outcome == Outcome::opened ? QList<QUrl>{QUrl("https://example.com/")} : QList<QUrl>{};
    EXPECT_EQ(opener.opened, opened);
    if (row.outcome == Outcome::shown) {
        // An assertion rather than an expectation, because the next line reads the first recorded
        // signal and needs it to exist.
        ASSERT_EQ(shown.count(), 1);
        EXPECT_EQ(shown.at(0).at(0).value<QUuid>(), record.id);
        EXPECT_EQ(activated.count(), 1);
        EXPECT_EQ(store->selectedID(), record.id);
    } else {
        EXPECT_EQ(shown.count(), 0);
        EXPECT_EQ(store->selectedID(), first.id);
    }
    // Ends the sixty-second sleep of a row that started its imlet; for other rows there is no run
    // and this does nothing.
    stopAndWait(*store, record.id);
}

// Row names become test names, so they have to be unique and made of letters, digits and
// underscores. Many rows carry the right id in a link with one thing too many, such as a user, a
// port, a query or a trailing slash: only the exact form may start a command, and the rest is
// reported. A different host or scheme is passed over without a message.
INSTANTIATE_TEST_SUITE_P(
    Links, ImletLinkTest,
    ::testing::Values(
        LinkRow{"start_link_starts_a_stopped_imlet", "imlet://start/{ID}", LaunchKind::command, Outcome::started},
        LinkRow{"start_link_opens_a_web_imlet", "imlet://start/{ID}", LaunchKind::url, Outcome::opened},
        LinkRow{"start_link_of_an_imlet_without_action_shows_it", "imlet://start/{ID}", LaunchKind::none,
                Outcome::shown},
        LinkRow{"open_link_shows_and_starts_nothing", "imlet://open/{ID}", LaunchKind::command, Outcome::shown},
        LinkRow{"lower_case_id_is_read", "imlet://open/{id}", LaunchKind::url, Outcome::shown},
        LinkRow{"unknown_id_says_the_imlet_is_gone", "imlet://start/0F8FAD5B-D9CB-469F-A165-70867728950E",
                LaunchKind::command, Outcome::gone},
        LinkRow{"braced_id_is_no_id", "imlet://start/%7B{ID}%7D", LaunchKind::command, Outcome::unreadable},
        LinkRow{"word_is_no_id", "imlet://open/linked", LaunchKind::url, Outcome::unreadable},
        LinkRow{"link_without_id", "imlet://start", LaunchKind::command, Outcome::unreadable},
        LinkRow{"junk_before_the_id_starts_nothing", "imlet://start/junk/{ID}", LaunchKind::command,
                Outcome::unreadable},
        LinkRow{"something_after_the_id_starts_nothing", "imlet://start/{ID}/x", LaunchKind::command,
                Outcome::unreadable},
        LinkRow{"a_trailing_slash_starts_nothing", "imlet://start/{ID}/", LaunchKind::command, Outcome::unreadable},
        LinkRow{"a_query_starts_nothing", "imlet://start/{ID}?from=page", LaunchKind::command, Outcome::unreadable},
        LinkRow{"a_fragment_starts_nothing", "imlet://start/{ID}#x", LaunchKind::command, Outcome::unreadable},
        LinkRow{"a_user_starts_nothing", "imlet://me@start/{ID}", LaunchKind::command, Outcome::unreadable},
        LinkRow{"a_port_starts_nothing", "imlet://start:80/{ID}", LaunchKind::command, Outcome::unreadable},
        LinkRow{"other_host_is_ignored", "imlet://stop/{ID}", LaunchKind::command, Outcome::ignored},
        LinkRow{"other_scheme_is_ignored", "https://start/{ID}", LaunchKind::command, Outcome::ignored}),
    [](const ::testing::TestParamInfo<LinkRow> &info) { return std::string(info.param.name); });

TEST_F(LaunchersTest, StartLinkOfARunningImletOpensItsPageOrShowsIt)
{
    // Port 0 lets the system choose a free port. The inner scope closes the probe again, since the
    // server could not bind the port while it was still held.
    int port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    // exec replaces the shell with the server, so no shell stays behind as its parent. The script
    // takes its port from PORT, and the address awaited below shows that the preferred port got
    // there.
    ProjectRecord server = commandImlet("server", "exec python3 -m http.server \"$PORT\" --bind 127.0.0.1\n");
    server.preferredPort = port;
    const ProjectRecord sleeper = commandImlet("sleeper", "sleep 60\n");
    auto store = storeWith({server, sleeper});
    store->open(server, true);
    store->open(sleeper, true);
    ManagedRun *serverRun = store->run(server.id);
    ManagedRun *sleeperRun = store->run(sleeper.id);
    ASSERT_TRUE(serverRun && sleeperRun) << store->errorMessage().toStdString();
    const QUrl address(QStringLiteral("http://localhost:%1/").arg(port));
    // The link may only be handled once the address is known. A run without one is treated like
    // the sleeper below: its imlet is shown and no page is opened.
    ASSERT_TRUE(waitUntil([&] { return serverRun->detectedURL() == address; }, std::chrono::seconds(30)));
    QSignalSpy shown(store.get(), &RegistryStore::showProjectRequested);

    store->handleImletURL(RegistryStore::startURL(server));
    EXPECT_EQ(opener.opened, QList<QUrl>{address});
    EXPECT_EQ(shown.count(), 0);

    // The sleeper runs but never offers a page, so the same kind of link falls back to showing the
    // imlet.
    store->handleImletURL(RegistryStore::startURL(sleeper));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).value<QUuid>(), sleeper.id);

    // Neither link started a second run.
    EXPECT_EQ(store->run(server.id), serverRun);
    EXPECT_EQ(store->run(sleeper.id), sleeperRun);
    stopAndWait(*store, server.id);
    stopAndWait(*store, sleeper.id);
}

// ---------------------------------------------------------------- session launchers

TEST_F(LaunchersTest, ClaudeSessionLauncherResumesInTheProjectFolder)
{
    // The apostrophe and the space are there to test the quoting of the folder in the script.
    const QString folder = "projects/it's here";
    QDir().mkpath(path(folder));
    ProjectRecord record = imlet("Session", LaunchKind::none);
    // Stored with a tilde, yet the script has to hold the full path, because a shell does not
    // expand a tilde inside quotes.
    record.projectPath = "~/" + folder;
    const QString sessionID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The kind and the target given here are both expected to be replaced in the result.
    record.session = SessionReference{SessionProvider::claude, sessionID, SessionLaunchKind::url, "ignored"};
    auto store = storeWith({record});

    QString error;
    const auto session = store->writeSessionLauncher(record, &error);
    ASSERT_TRUE(session) << error.toStdString();
    const QString launchers = store->registryFolder() + "/Session Launchers";
    const QString script = launchers + "/" + uuidText(record.id) + ".command";
    EXPECT_EQ(session->kind, SessionLaunchKind::command);
    EXPECT_EQ(session->target, script);
    EXPECT_EQ(session->provider, SessionProvider::claude);
    EXPECT_EQ(session->sessionID, sessionID);
    // Inside single quotes an apostrophe cannot be escaped, so the quoting is closed, an escaped
    // apostrophe is added and the quoting is opened again: it's here becomes 'it'\''s here'. The
    // -- keeps cd from reading a folder name as an option.
    EXPECT_EQ(readFile(script), ("#!/bin/bash\ncd -- '" + home() + "/projects/it'\\''s here'\n"
                                 "exec /usr/bin/env claude --resume '" + sessionID + "'\n")
                                    .toUtf8());
    EXPECT_EQ(modeOf(script), 0700u);
    EXPECT_EQ(modeOf(launchers), 0700u);

    // Run it against a stand-in for the tool: it must arrive in the folder
    // with the session id as one argument.
    writeFile("bin/claude", "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\"\n", 0700);
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", path("bin") + ":/usr/bin:/bin");
    run.setProcessEnvironment(environment);
    // Another thread of this test process may be between fork and exec with
    // the script still open for writing, which makes this exec fail with
    // "Text file busy" for that moment; a person starting the launcher later
    // never meets it.
    for (int attempt = 0; attempt < 20; ++attempt) {
        run.start(script, {});
        // Leaves the loop once the script has started or has failed for any reason other than
        // being busy. Twenty attempts with 50 ms between them allow about a second; if all fail,
        // the assertion after the loop reports the last error.
        if (run.waitForStarted(60000) || !run.errorString().contains(QLatin1String("busy")))
            break;
        QTest::qWait(50);
    }
    ASSERT_TRUE(run.waitForFinished(60000)) << run.errorString().toStdString();
    EXPECT_EQ(QString::fromUtf8(run.readAllStandardOutput()), path(folder) + "\n--resume\n" + sessionID + "\n");
}

TEST_F(LaunchersTest, CodexSessionBecomesALinkAndWritesNothing)
{
    ProjectRecord record = imlet("Session", LaunchKind::none);
    const QString sessionID = uuidText(QUuid::createUuid());
    // Starts from a command with a script path to show that both are replaced by the link.
    record.session = SessionReference{SessionProvider::codex, sessionID, SessionLaunchKind::command, "/tmp/x.command"};
    auto store = storeWith({record});

    QString error;
    const auto session = store->writeSessionLauncher(record, &error);
    ASSERT_TRUE(session) << error.toStdString();
    EXPECT_EQ(session->kind, SessionLaunchKind::url);
    EXPECT_EQ(session->target, "codex://threads/" + sessionID);
    // Not even the folder for the scripts is made, since a link needs no file.
    EXPECT_FALSE(QFileInfo::exists(store->registryFolder() + "/Session Launchers"));

    record.session.reset();
    // No session gives no result and no error, so a caller has to look at the error text to tell
    // nothing to do from a failure.
    EXPECT_FALSE(store->writeSessionLauncher(record, &error));
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(LaunchersTest, ASessionIdThatIsNoUuidStopsTheSave)
{
    ProjectRecord record = imlet("Session", LaunchKind::none);
    auto store = storeWith({record});
    const QString good = uuidText(QUuid::createUuid());
    // The id ends up in a shell script, so only the plain hyphenated form passes. The list has an
    // empty id, a word, a braced id, one that lacks its first character, one without hyphens and a
    // good id followed by shell text. QUuid itself would read the braced form, so parsing alone is
    // not a strict enough test.
    for (const QString &bad : {QString(), QStringLiteral("not-a-session"), "{" + good + "}", good.mid(1),
                               QString(good).remove('-'), good + "; rm -rf ~"}) {
        SCOPED_TRACE(bad.toStdString());
        record.session = SessionReference{SessionProvider::claude, bad, SessionLaunchKind::url, ""};
        QString error;
        EXPECT_FALSE(store->writeSessionLauncher(record, &error));
        EXPECT_EQ(error, "The session ID must be a valid UUID. Remove the session link or enter a valid ID.");

        // The save shows it and keeps the record as it was.
        EXPECT_FALSE(store->save(record));
        EXPECT_EQ(store->errorMessage(), error);
        // The stored record still has no session, so the refused save changed nothing in it.
        EXPECT_FALSE(store->record(record.id)->session);
    }
    // The id is checked before anything is created, so even the folder is absent after all six
    // attempts.
    EXPECT_FALSE(QFileInfo::exists(store->registryFolder() + "/Session Launchers"));
}

TEST_F(LaunchersTest, NoSessionLauncherInAFolderOthersCanChange)
{
    ProjectRecord record = imlet("Session", LaunchKind::none);
    record.session =
        SessionReference{SessionProvider::claude, uuidText(QUuid::createUuid()), SessionLaunchKind::url, ""};
    auto store = storeWith({record});
    const QString launchers = store->registryFolder() + "/Session Launchers";
    // 0770 lets the group write, 0707 everyone else, and 0777 both, so each of the two write bits
    // has to be enough for a refusal on its own. The store is expected to refuse the folder rather
    // than tighten its mode.
    for (const mode_t mode : {mode_t(0770), mode_t(0707), mode_t(0777)}) {
        SCOPED_TRACE(mode);
        // mkpath() makes the folder in the first round and finds it there in the later ones. Its
        // mode then depends on the umask, so chmod() sets the exact one.
        QDir().mkpath(launchers);
        ASSERT_EQ(::chmod(QFile::encodeName(launchers).constData(), mode), 0);
        QString error;
        EXPECT_FALSE(store->writeSessionLauncher(record, &error));
        EXPECT_EQ(error,
                  "The session launcher couldn't be written. Other users can change the folder " + launchers + ".");
        // The refusal comes before any writing, so no partial script is left in the folder.
        EXPECT_EQ(entriesOf(launchers), "");
    }
}

// ---------------------------------------------------------------- icons

enum class Content { none, redPicture, greenPicture, text };

// The two pictures differ in size and colour, so an older copy in green cannot pass for the new
// one in red.
QByteArray bytesOf(Content content)
{
    switch (content) {
    case Content::none:
        return {};
    case Content::redPicture:
        return pngBytes({16, 16}, Qt::red);
    case Content::greenPicture:
        return pngBytes({20, 20}, Qt::green);
    case Content::text:
        return "just text";
    }
    return {};
}

// fails separates the two ways of getting no copy: without it there was no icon to import and the
// error stays empty, with it the icon was unusable and an error is expected.
struct IconRow {
    const char *name;
    std::optional<QString> iconPath; // as the record stores it; {icons} is Imlet's folder, {ID} the id
    Content content;                 // written at that path first
    std::optional<QString> copyName; // the file expected in "Project Icons"; nothing for no copy
    bool fails = false;
    bool olderCopy = false;          // "Project Icons/<ID>.png" holds another picture before
};

// Shows a failing row by its name, as for LinkRow.
void PrintTo(const IconRow &row, std::ostream *out)
{
    *out << row.name;
}

// Adds the row parameter to the shared fixture, as ImletLinkTest does.
class IconImportTest : public LaunchersTest, public ::testing::WithParamInterface<IconRow>
{
};

TEST_P(IconImportTest, CopiesTheIconIntoImletsFolder)
{
    const IconRow &row = GetParam();
    ProjectRecord record = imlet("Icon", LaunchKind::none);
    auto store = storeWith({record});
    const QString icons = store->registryFolder() + "/Project Icons";
    const QString id = uuidText(record.id);
    if (row.olderCopy)
        writeFile(QDir(home()).relativeFilePath(icons + "/" + id + ".png"), bytesOf(Content::greenPicture));
    if (row.iconPath) {
        // The stored path may begin with a tilde and is handed to the store that way; only the
        // copy of it used for writing the file is expanded.
        record.iconPath = QString(*row.iconPath).replace("{ID}", id).replace("{icons}", icons);
        // A path together with Content::none stands for a missing file, so nothing is written.
        // writeFile() takes paths relative to the sandbox home, hence the way back from the full
        // path.
        if (row.content != Content::none)
            writeFile(QDir(home()).relativeFilePath(XdgPaths::expandTilde(*record.iconPath)), bytesOf(row.content));
    }
    // Taken after the row's files are in place, so it names an older or already imported copy and
    // is empty in the other rows.
    const std::string before = entriesOf(icons);

    QString error;
    const auto imported = store->importIcon(record, &error);
    if (row.fails) {
        EXPECT_FALSE(imported);
        // A missing file and one that does not hold an image share this message.
        EXPECT_EQ(error, "The selected project icon is missing or is not a readable image.");
        EXPECT_EQ(entriesOf(icons), "");
        return;
    }
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    if (!row.copyName) {
        EXPECT_FALSE(imported);
        EXPECT_EQ(entriesOf(icons), "");
        return;
    }
    const QString copy = icons + "/" + QString(*row.copyName).replace("{ID}", id);
    ASSERT_TRUE(imported);
    // The result is the full path of the copy, under the id instead of the chosen file's name.
    EXPECT_EQ(*imported, copy);
    // Compared byte for byte: the picture is copied as it is and not encoded again.
    EXPECT_EQ(readFile(copy), bytesOf(row.content));
    EXPECT_EQ(modeOf(copy), 0600u);
    // If a copy was there before, the list of names must not change; otherwise the new copy is the
    // only entry. Either way a leftover temporary file or a second copy would show.
    EXPECT_EQ(entriesOf(icons), before.empty() ? QFileInfo(copy).fileName().toStdString() : before);
}

// The extension follows the file's name and not its content: logo.webp holds PNG bytes and still
// becomes {ID}.webp, while Logo.PNG becomes {ID}.png. The two values at the end of a row are fails
// and then olderCopy. An empty path counts as no icon, not as a missing file.
INSTANTIATE_TEST_SUITE_P(
    Icons, IconImportTest,
    ::testing::Values(
        IconRow{"upper_case_extension_lowered", "~/pictures/Logo.PNG", Content::redPicture, "{ID}.png"},
        IconRow{"other_extension_kept", "~/pictures/logo.webp", Content::redPicture, "{ID}.webp"},
        IconRow{"no_extension_becomes_png", "~/pictures/logo", Content::redPicture, "{ID}.png"},
        IconRow{"older_copy_replaced", "~/pictures/new.png", Content::redPicture, "{ID}.png", false, true},
        IconRow{"already_imported_copies_nothing", "{icons}/{ID}.png", Content::redPicture, "{ID}.png"},
        IconRow{"no_icon", std::nullopt, Content::none, std::nullopt},
        IconRow{"empty_icon_path", QString(), Content::none, std::nullopt},
        IconRow{"missing_file", "~/pictures/gone.png", Content::none, std::nullopt, true},
        IconRow{"text_file_named_png", "~/pictures/fake.png", Content::text, std::nullopt, true}),
    [](const ::testing::TestParamInfo<IconRow> &info) { return std::string(info.param.name); });

TEST_F(LaunchersTest, SavingARecordStoresItsSessionLauncherAndIconCopy)
{
    ProjectRecord record = imlet("Saved", LaunchKind::none);
    auto store = storeWith({record});
    // Session and icon are set only after the store has started, so the registry it read has
    // neither and the save has to bring in both.
    record.session =
        SessionReference{SessionProvider::claude, uuidText(QUuid::createUuid()), SessionLaunchKind::url, ""};
    record.iconPath = writeFile("pictures/logo.png", bytesOf(Content::redPicture));

    ASSERT_TRUE(store->save(record)) << store->errorMessage().toStdString();
    // A copy of the record, so the second save below can be compared with the state the first one
    // left.
    const ProjectRecord saved = *store->record(record.id);
    ASSERT_TRUE(saved.session);
    EXPECT_EQ(saved.session->kind, SessionLaunchKind::command);
    EXPECT_TRUE(QFileInfo(saved.session->target).isFile());
    // The record now points to the copy in the store's folder, so it no longer depends on the
    // picture the user chose.
    EXPECT_EQ(saved.iconPath, store->registryFolder() + "/Project Icons/" + uuidText(record.id) + ".png");

    // The next save finds both in place and keeps them.
    ASSERT_TRUE(store->save(saved));
    // The icon path already names the imported copy here, the case in which importing has nothing
    // left to copy.
    EXPECT_EQ(store->record(record.id)->iconPath, saved.iconPath);
    EXPECT_EQ(store->record(record.id)->session, saved.session);
}

}

// A path another program wrote into the registry may name a FIFO: the save
// that imports the icon refuses it at once rather than wait for a writer.
TEST_F(LaunchersTest, AnIconPathNamingAFifoIsRefusedWithoutWaiting)
{
    ProjectRecord record = imlet("Icon", LaunchKind::none);
    auto store = storeWith({record});
    const QString fifo = path("icon.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The link leads to the same pipe. A check that looked only at the link itself, without
    // following it, would miss what lies behind.
    const QString linked = path("linked.png");
    ASSERT_TRUE(QFile::link(fifo, linked));
    for (const QString &icon : {fifo, linked}) {
        SCOPED_TRACE(icon.toStdString());
        record.iconPath = icon;
        QString error;
        // No writer ever opens the pipe, so a blocking open would hang the test here instead of
        // failing it.
        EXPECT_FALSE(store->importIcon(record, &error));
        EXPECT_EQ(error, "The selected project icon is missing or is not a readable image.");
    }
}
