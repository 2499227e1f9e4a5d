/*
 * Drives a whole UpdateEngine against a local UpdateServer and checks what the driver was told,
 * what the server was asked for and where the current link points. A test publishes a feed, often
 * with an archive, builds an engine, starts a check and waits for a word in driver.calls. It then
 * answers through the callback the driver kept, which can lead on to download, unpacking and
 * install. Engines made in one test share the driver, the server, the install folder and
 * Defaults::shared(). The UpdateEngineRules tests at the end need no fixture and call static
 * functions directly.
 */
#include "UpdateEngine.h"

#include "Crypto.h"
#include "Defaults.h"
#include "RecordingUpdateDriver.h"
#include "support/Sandbox.h"
#include "UpdateServer.h"
#include "support/WaitFor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

namespace {

// Running 2.3 build 57 from a per-user install, against a feed on a local
// TLS server whose authority only this engine trusts.
class UpdateEngineTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        ASSERT_TRUE(server.ready());
        ASSERT_EQ(server.publicKey().size(), 32);
        installRoot = path(".local/opt/imlet");
        QDir().mkpath(installRoot + "/57/bin");
        // The link text is the relative name 57, resolved beside the link itself.
        // QFileInfo::symLinkTarget() still gives an absolute path, which is why tests compare
        // currentTarget() with installRoot + "/57".
        QFile::link("57", installRoot + "/current");
    }

    // Builds and starts an engine that reports to the fixture's driver, so the engine must be gone
    // before the fixture is. Tests hold it in a local variable, which sees to that.
    std::unique_ptr<UpdateEngine> engine(const QUrl &feedURL, bool canInstall = true)
    {
        UpdateEngine::Settings settings;
        settings.feedURL = feedURL;
        settings.publicKeys = {server.publicKey()};
        settings.version = "2.3";
        settings.build = 57;
        settings.arch = "x86_64";
        settings.installRoot = installRoot;
        settings.downloadFolder = path(".cache/Imlet/Updates");
        settings.waitForExit = false;
        settings.canInstall = canInstall;
        auto made = std::make_unique<UpdateEngine>(settings, Defaults::shared(), driver, server.authority());
        // Plays the application's quit: an install calls this, which runs finishAtQuit() and
        // records the result. The captured raw pointer stays valid when the unique_ptr is
        // returned, since only ownership moves.
        made->setQuitForInstall([this, e = made.get()] { quitSwitched = e->finishAtQuit(); });
        EXPECT_TRUE(made->start());
        return made;
    }

    // A build whose program writes down how it was started.
    QByteArray build58Archive()
    {
        const QString source = path("source58");
        // The 0755 mode travels in the tarball and is checked after the install with
        // isExecutable(). The file relaunched-with appears only if the script really runs.
        writeFile("source58/bin/imlet-app",
                  "#!/bin/bash\necho \"$@\" > \"$HOME/relaunched-with\"\n", 0755);
        writeFile("source58/share/imlet/notes.txt", QByteArray(1024 * 1024 - 200, 'n'));
        return UpdateServer::tarball(source, {"."});
    }

    // Describes archive as a one-item feed, taking length and SHA-256 from the bytes passed in,
    // not from what the server holds. A test can therefore serve other bytes under the same
    // address and get a mismatch. An empty downloadURL means the usual archive address on the test
    // server.
    QByteArray feedFor(const QByteArray &archive, const QString &version = "2.4", qint64 build = 58,
                       const QString &downloadURL = {}, const QByteArray &properties = "{}")
    {
        const QString url = downloadURL.isEmpty() ? server.url("/imlet-58.tar.gz").toString() : downloadURL;
        // Each arg() fills the lowest-numbered marker still present, so the calls must follow the
        // order %1 to %6, and a value with a percent sign before a digit would be taken for a
        // marker.
        return QString(R"({"items":[{"version":"%1","build":%2,"releaseNotesHTML":"<h2>New</h2><ul><li>Faster start</li><li>Fix &amp; polish</li></ul>",)"
                       R"("download":{"url":"%3","length":%4,"sha256":"%5"},"properties":%6}]})")
            .arg(version)
            .arg(build)
            .arg(url)
            .arg(archive.size())
            .arg(QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex()))
            .arg(QString::fromUtf8(properties))
            .toUtf8();
    }

    bool archiveRequested() const
    {
        // Looks for .tar anywhere in a request, so a path with a prefix, such as
        // /to-http/imlet-58.tar.gz, counts as well.
        const QStringList requests = server.requests();
        return std::any_of(requests.begin(), requests.end(), [](const QString &r) { return r.contains(".tar"); });
    }

    QString currentTarget() const { return QFileInfo(installRoot + "/current").symLinkTarget(); }

    UpdateServer server;
    RecordingUpdateDriver driver;
    QString installRoot;
    bool quitSwitched = false;
};

TEST_F(UpdateEngineTest, SignedUpdateDownloadsUnpacksAndRelaunchesThroughCurrent)
{
    const QByteArray archive = build58Archive();
    server.put("/imlet-58.tar.gz", archive);
    server.putSignedFeed("/feed.json", feedFor(archive));
    auto updates = engine(server.url("/feed.json"));
    QSignalSpy loaded(updates.get(), &UpdateEngine::feedLoaded);

    updates->checkForUpdates();
    EXPECT_FALSE(updates->canCheck()) << "a check runs";
    ASSERT_TRUE(waitUntil([&] { return driver.saw("found") || driver.saw("error"); })) << driver.calls.join(", ").toStdString();
    // The permission request comes from start(), before the check. It is left unanswered here, and
    // the check the user asked for goes ahead regardless.
    EXPECT_EQ(driver.calls, (QStringList{"permission", "checking", "check over", "found"})) << driver.error.toStdString();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(driver.foundItem.version, "2.4");
    EXPECT_TRUE(driver.foundState.userInitiated);
    EXPECT_FALSE(archiveRequested()) << "nothing is downloaded before the user says so";

    driver.found(UpdateUserDriver::Choice::install);
    ASSERT_TRUE(waitUntil([&] { return driver.saw("ready") || driver.saw("error"); })) << driver.error.toStdString();
    // mid(4) drops the four words already compared above, leaving what the install choice set off.
    EXPECT_EQ(driver.calls.mid(4), (QStringList{"downloading", "extracting", "ready"}));
    EXPECT_EQ(driver.expected, quint64(archive.size()));
    // The driver adds up the chunks, so one reported twice or left out would show here.
    EXPECT_EQ(driver.received, quint64(archive.size()));
    EXPECT_EQ(currentTarget(), installRoot + "/57") << "nothing switches before the install";
    EXPECT_TRUE(QDir(path(".cache/Imlet/Updates")).isEmpty(QDir::Files | QDir::Hidden)) << "the archive is gone once unpacked";

    // The switch happens inside this call: the engine invokes the quit callback, which runs
    // finishAtQuit(), so the link and quitSwitched can be checked without waiting. The new program
    // runs as a process of its own, hence the wait for its file.
    driver.ready(UpdateUserDriver::Choice::install);
    EXPECT_TRUE(driver.saw("installing"));
    EXPECT_TRUE(quitSwitched);
    EXPECT_EQ(currentTarget(), installRoot + "/58");
    EXPECT_TRUE(QFileInfo(installRoot + "/58/bin/imlet-app").isExecutable());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path("relaunched-with")); }));
    EXPECT_EQ(readFile(path("relaunched-with")), "--relaunched\n");
    EXPECT_TRUE(updates->canCheck());
}

TEST_F(UpdateEngineTest, SameOrOlderBuildIsUpToDateWithoutADownload)
{
    struct Row {
        const char *version;
        qint64 build;
        bool offered;
    };
    // The build decides, not the version text: 59 is offered although its version equals the
    // running 2.3, because 59 is above 57, while 57 and 56 are not.
    const Row rows[] = {{"2.3", 57, false}, {"2.2", 56, false}, {"2.3", 59, true}};
    const QByteArray archive = build58Archive();
    server.put("/imlet-58.tar.gz", archive);
    for (const Row &row : rows) {
        // The engine of the previous row was destroyed at the end of its loop body, so nothing
        // still reports to the driver when it is replaced. The fresh one has empty calls, so saw()
        // can't match a word from an earlier row.
        driver = RecordingUpdateDriver();
        server.putSignedFeed("/feed.json", feedFor(archive, row.version, row.build));
        auto updates = engine(server.url("/feed.json"));
        updates->checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return driver.saw("found") || driver.saw("not found") || driver.saw("error"); }));
        EXPECT_EQ(driver.saw("found"), row.offered) << row.build << driver.error.toStdString();
        EXPECT_EQ(driver.saw("not found"), !row.offered) << row.build;
        if (row.offered)
            EXPECT_EQ(driver.foundItem.build, row.build);
        EXPECT_FALSE(archiveRequested());
    }
}

TEST_F(UpdateEngineTest, AFeedWhoseSignatureFailsIsNotUsedAtAll)
{
    const QByteArray archive = build58Archive();
    server.put("/imlet-58.tar.gz", archive);
    const QByteArray feed = feedFor(archive, "2.4", 58, {}, R"({"imlet:sharingPaused":"Stopped by the maker"})");
    const QByteArray good = server.signature(feed);
    // Decoded so that a row can cut it to 63 bytes and encode it again. The result is still valid
    // base64, so its length is what has to be refused.
    const QByteArray raw = QByteArray::fromBase64(good.trimmed());
    struct Row {
        const char *name;
        QByteArray served;
        std::optional<QByteArray> signature;
    };
    const Row rows[] = {
        {"body changed after signing", feed + "\n", good},
        {"signature file missing", feed, std::nullopt},
        {"signature not base64", feed, "not*base64*at*all"},
        {"signature of 63 bytes", feed, raw.left(63).toBase64()},
        {"another key's signature", feed, server.signature(feed, true)},
    };
    for (const Row &row : rows) {
        driver = RecordingUpdateDriver();
        server.put("/feed.json", row.served);
        // The signature of the row before would otherwise still be in place, and the row without
        // one would test the wrong thing.
        QFile::remove(server.root() + "/feed.json.sig");
        if (row.signature)
            server.put("/feed.json.sig", *row.signature);
        auto updates = engine(server.url("/feed.json"));
        QSignalSpy loaded(updates.get(), &UpdateEngine::feedLoaded);
        updates->checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return driver.saw("error") || driver.saw("found"); })) << row.name;
        EXPECT_TRUE(driver.saw("error")) << row.name;
        // Other failures, such as a lost connection, end in an error too. Asking for this word
        // ties the error to the signature check.
        EXPECT_TRUE(driver.error.contains("signature")) << row.name << ": " << driver.error.toStdString();
        EXPECT_EQ(loaded.count(), 0) << row.name << ": the feed reached its reader";
        EXPECT_FALSE(archiveRequested()) << row.name;
    }
}

TEST_F(UpdateEngineTest, ADownloadThatDoesNotMatchIsDeleted)
{
    const QByteArray archive = build58Archive();
    QByteArray changed = archive;
    // Flipping the lowest bit of one byte keeps the size equal, so only the SHA-256 can tell the
    // files apart. The other two rows change the length by one.
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 1);
    struct Row {
        const char *name;
        QByteArray served;
    };
    const Row rows[] = {
        {"one byte changed", changed},
        {"one byte short", archive.left(archive.size() - 1)},
        {"one byte more", archive + "x"},
    };
    for (const Row &row : rows) {
        driver = RecordingUpdateDriver();
        server.put("/imlet-58.tar.gz", row.served);
        server.putSignedFeed("/feed.json", feedFor(archive));
        auto updates = engine(server.url("/feed.json"));
        updates->checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return driver.saw("found"); })) << row.name;
        driver.found(UpdateUserDriver::Choice::install);
        ASSERT_TRUE(waitUntil([&] { return driver.saw("error") || driver.saw("ready"); })) << row.name;
        EXPECT_TRUE(driver.saw("error")) << row.name;
        // The mismatch has to be found before unpacking begins, not by a failure to unpack.
        EXPECT_FALSE(driver.saw("extracting")) << row.name;
        EXPECT_TRUE(QDir(path(".cache/Imlet/Updates")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            << row.name << ": the staged file is left";
        EXPECT_FALSE(QFileInfo::exists(installRoot + "/58")) << row.name;
    }
}

TEST_F(UpdateEngineTest, AnArchiveThatLeavesItsFolderInstallsNothing)
{
    const char *entries[] = {"../x", "/x", "link-out"};
    for (const char *entry : entries) {
        driver = RecordingUpdateDriver();
        QTemporaryDir made;
        // The size is 12 because #!/bin/bash and its newline make 12 bytes, and tarfile copies
        // exactly that many from the stream. The second entry keeps the default size of 0.
        QString script = QString(R"PY(
import tarfile, io, sys
with tarfile.open(sys.argv[1], 'w:gz') as t:
    info = tarfile.TarInfo('bin/imlet-app'); info.size = 12; info.mode = 0o755
    t.addfile(info, io.BytesIO(b'#!/bin/bash\n'))
    info = tarfile.TarInfo('%1')
    if info.name == 'link-out':
        info.type = tarfile.SYMTYPE; info.linkname = '../../../../x'
    t.addfile(info, io.BytesIO(b''))
)PY").arg(entry);
        QProcess python;
        python.start("python3", {"-c", script, made.filePath("bad.tar.gz")});
        ASSERT_TRUE(python.waitForFinished(60000));
        const QByteArray archive = readFile(made.filePath("bad.tar.gz"));
        ASSERT_FALSE(archive.isEmpty());
        server.put("/imlet-58.tar.gz", archive);
        // Length and digest are those of this very archive, so the download passes its checks and
        // the refusal has to come from unpacking.
        server.putSignedFeed("/feed.json", feedFor(archive));
        auto updates = engine(server.url("/feed.json"));
        updates->checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return driver.saw("found"); })) << entry;
        driver.found(UpdateUserDriver::Choice::install);
        ASSERT_TRUE(waitUntil([&] { return driver.saw("error") || driver.saw("ready"); })) << entry;
        EXPECT_TRUE(driver.saw("error")) << entry;
        EXPECT_FALSE(QFileInfo::exists(installRoot + "/58")) << entry;
        EXPECT_FALSE(QFileInfo::exists(path(".local/x"))) << entry;
        // Hidden entries are listed too, so a leftover working folder would show up here, and so
        // would an x written one level above the build folder.
        EXPECT_EQ(QDir(installRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{"57", "current"})) << entry;
        // With nothing staged this returns true as well, so true doesn't mean that the link has
        // moved. The next line checks the link itself.
        EXPECT_TRUE(updates->finishAtQuit());
        EXPECT_EQ(currentTarget(), installRoot + "/57") << entry;
    }
}

TEST_F(UpdateEngineTest, NothingTravelsOverPlainHttp)
{
    const QByteArray archive = build58Archive();
    server.put("/imlet-58.tar.gz", archive);
    struct Row {
        const char *name;
        QString downloadURL;
    };
    const Row rows[] = {
        {"http download address", server.httpUrl("/imlet-58.tar.gz").toString()},
        {"https download redirected to http", server.url("/to-http/imlet-58.tar.gz").toString()},
    };
    for (const Row &row : rows) {
        driver = RecordingUpdateDriver();
        server.putSignedFeed("/feed.json", feedFor(archive, "2.4", 58, row.downloadURL));
        auto updates = engine(server.url("/feed.json"));
        updates->checkForUpdates();
        // Both rows get as far as found: the address is refused once the download is attempted,
        // not when the feed is read.
        ASSERT_TRUE(waitUntil([&] { return driver.saw("found"); })) << row.name;
        driver.found(UpdateUserDriver::Choice::install);
        ASSERT_TRUE(waitUntil([&] { return driver.saw("error") || driver.saw("ready"); })) << row.name;
        EXPECT_TRUE(driver.saw("error")) << row.name;
        EXPECT_FALSE(QFileInfo::exists(installRoot + "/58")) << row.name;
        // This compares whole strings, so a request for /to-http/imlet-58.tar.gz, which the second
        // row needs, doesn't count. archiveRequested() would match it.
        EXPECT_FALSE(server.requests().contains("/imlet-58.tar.gz")) << row.name << ": the plain server was asked";
    }
}

TEST_F(UpdateEngineTest, CancellingACheckAnswersOnceAndDropsTheFeed)
{
    // Only the feed is published, since this test stops at found and never downloads.
    server.putSignedFeed("/feed.json", feedFor(build58Archive()));
    auto updates = engine(server.url("/feed.json"));
    QSignalSpy loaded(updates.get(), &UpdateEngine::feedLoaded);
    updates->checkForUpdates();
    // Called right after the check starts and before any wait. The second call repeats an answer
    // already given and must have no effect.
    driver.cancelCheck();
    driver.cancelCheck();
    EXPECT_TRUE(updates->canCheck());
    updates->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return driver.saw("found"); }));
    EXPECT_EQ(driver.calls.count("found"), 1) << "the cancelled check came back";
    EXPECT_EQ(loaded.count(), 1);
}

TEST_F(UpdateEngineTest, SkipIsStoredAndHonouredByScheduledChecks)
{
    server.putSignedFeed("/feed.json", feedFor(build58Archive()));
    auto updates = engine(server.url("/feed.json"));
    updates->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return driver.saw("found"); }));
    driver.found(UpdateUserDriver::Choice::skip);
    EXPECT_EQ(Defaults::shared().integerValue(UpdateEngine::skippedBuildKey), 58);
    // Created after the first check, so it counts just the background one. A skipped build adds no
    // word to calls, which leaves this signal as the sign that the feed arrived.
    QSignalSpy loaded(updates.get(), &UpdateEngine::feedLoaded);
    updates->checkInBackground();
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(driver.calls.count("found"), 1);
    EXPECT_TRUE(Defaults::shared().stringValue(UpdateEngine::lastCheckKey).has_value());
}

TEST_F(UpdateEngineTest, AutomaticUpdateIsStagedQuietlyAndInstalledAtQuit)
{
    const QByteArray archive = build58Archive();
    server.put("/imlet-58.tar.gz", archive);
    server.putSignedFeed("/feed.json", feedFor(archive));
    auto updates = engine(server.url("/feed.json"));
    // start() has already made the request, so the callback is set and can be invoked without a
    // wait.
    driver.permission(true, false);
    updates->setAutomaticallyDownloads(true);
    updates->checkInBackground();
    ASSERT_TRUE(waitUntil([&] { return updates->stagedBuild().has_value() || updates->canCheck(); }));
    ASSERT_TRUE(waitUntil([&] { return updates->canCheck(); }));
    EXPECT_EQ(updates->stagedBuild(), 58);
    EXPECT_EQ(driver.calls, QStringList{"permission"}) << "nothing was shown";
    EXPECT_EQ(currentTarget(), installRoot + "/57") << "a running Imlet is not switched under itself";

    // With automatic downloads on, the quit itself installs the staged build, without the ready
    // question having been put to the user.
    EXPECT_TRUE(updates->finishAtQuit());
    EXPECT_EQ(currentTarget(), installRoot + "/58");
    EXPECT_FALSE(QFileInfo::exists(path("relaunched-with"))) << "a quit is no restart";
}

TEST_F(UpdateEngineTest, WithoutAutomaticInstallsAQuitKeepsTheRunningBuild)
{
    const QByteArray archive = build58Archive();
    server.put("/imlet-58.tar.gz", archive);
    server.putSignedFeed("/feed.json", feedFor(archive));
    auto updates = engine(server.url("/feed.json"));
    updates->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return driver.saw("found"); }));
    driver.found(UpdateUserDriver::Choice::install);
    ASSERT_TRUE(waitUntil([&] { return driver.saw("ready") || driver.saw("error"); }));
    // Dismissing leaves build 58 staged but not approved: finishAtQuit() returns true while the
    // link stays at 57, and the next check offers the build again with its stage set to
    // downloaded.
    driver.ready(UpdateUserDriver::Choice::dismiss);
    EXPECT_TRUE(updates->finishAtQuit());
    EXPECT_EQ(currentTarget(), installRoot + "/57") << "Later means the user is asked again";

    updates->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return driver.calls.count("found") == 2; }));
    EXPECT_EQ(driver.foundState.stage, UpdateUserDriver::Stage::downloaded);
    // With nothing left to fetch, the ready request comes within this call, so the counts can be
    // compared at once.
    driver.found(UpdateUserDriver::Choice::install);
    EXPECT_EQ(driver.calls.count("ready"), 2) << "a staged build is not downloaded again";
    EXPECT_EQ(driver.calls.count("downloading"), 1);
}

TEST_F(UpdateEngineTest, FromAPlaceImletCannotReplaceAnUpdateIsOnlyShown)
{
    const QByteArray archive = build58Archive();
    server.put("/imlet-58.tar.gz", archive);
    server.putSignedFeed("/feed.json", feedFor(archive));
    auto updates = engine(server.url("/feed.json"), false);
    updates->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return driver.saw("found"); }));
    // feedFor() doesn't mark the item as information only. The engine does so because canInstall
    // is false.
    EXPECT_TRUE(driver.foundItem.informationOnly);
    // Even the install choice then just ends the session: a new check is possible at once and no
    // download starts.
    driver.found(UpdateUserDriver::Choice::install);
    EXPECT_TRUE(updates->canCheck());
    EXPECT_FALSE(driver.saw("downloading"));
    EXPECT_FALSE(archiveRequested());
}

TEST(UpdateEngineRules, ConfiguredNeedsHttpsAndA32ByteKey)
{
    const auto made = Crypto::newSigningKey();
    ASSERT_TRUE(made);
    const QByteArray key = made->publicKey;
    struct Row {
        const char *name;
        QUrl url;
        QList<QByteArray> keys;
        bool configured;
    };
    // Each refused row breaks one condition and keeps the rest: the scheme, the address, the
    // presence of a key, or its length, with 31 bytes being one short.
    const Row rows[] = {
        {"https and a key", QUrl("https://imlet.example/feed.json"), {key}, true},
        {"http feed", QUrl("http://imlet.example/feed.json"), {key}, false},
        {"no address", QUrl(), {key}, false},
        {"no key", QUrl("https://imlet.example/feed.json"), {}, false},
        {"31-byte key", QUrl("https://imlet.example/feed.json"), {key.left(31)}, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(UpdateEngine::isConfigured(row.url, row.keys), row.configured) << row.name;
}

TEST(UpdateEngineRules, ScheduledCheckIsDueAfterADayOrAClockJump)
{
    const QDateTime now = QDateTime::fromString("2027-01-02T12:00:00Z", Qt::ISODate);
    EXPECT_TRUE(UpdateEngine::checkIsDue(std::nullopt, now));
    // The limit is inclusive: a check 86399 seconds ago is too recent, one 86400 seconds ago makes
    // the next one due.
    EXPECT_FALSE(UpdateEngine::checkIsDue(now.addSecs(-(24 * 3600 - 1)), now)) << "a second short of a day";
    EXPECT_TRUE(UpdateEngine::checkIsDue(now.addSecs(-24 * 3600), now));
    // A last check that lies in the future counts as due. Waiting for a day to pass after it would
    // hold checks back until the clock had caught up.
    EXPECT_TRUE(UpdateEngine::checkIsDue(now.addSecs(3600), now)) << "the clock went back";
}

TEST(UpdateEngineRules, UserAgentCarriesOnlyVersionBuildAndSystem)
{
    const QString agent = UpdateEngine::userAgent("2.3", 57);
    // The system name differs between machines, so the expected ending is taken from QSysInfo and
    // not written out.
    EXPECT_TRUE(agent.startsWith("Imlet/2.3 (57; ")) << agent.toStdString();
    EXPECT_TRUE(agent.endsWith(QSysInfo::prettyProductName() + ")"));
}

}
