/*
 * Runs the updater against a real local server, from the feed check through download and install
 * to the relaunch, and checks the sharing pause that a feed can carry. A test usually builds an
 * archive, publishes it with a feed describing those exact bytes, then creates the updater and
 * starts a check. Results arrive through the event loop, so tests wait on the model, the recorded
 * alerts or the shared pause object. The last test skips the network and hands items straight to
 * the feed reader.
 */
#include "Updates.h"

#include "Defaults.h"
#include "FeedReader.h"
#include "SharingPause.h"
#include "UpdateEngine.h"
#include "UpdateServer.h"
#include "support/Sandbox.h"
#include "support/ShowText.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Stands in for the real windows. An alert calls `done` at once, as if the user had dismissed it,
// so the flow never waits for input.
class RecordingHost : public UpdateWindowHost
{
public:
    bool open = false;
    QStringList alerts;
    void show(UpdateModel &, bool) override { open = true; }
    void close() override { open = false; }
    bool isOpen() const override { return open; }
    void alert(const QString &title, const QString &text, std::function<void()> done) override
    {
        alerts << title + ": " + text;
        done();
    }
};

// The application's updates over a local TLS feed, running 2.3 build 57
// from a per-user install in the sandbox's home.
class UpdatesTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        ASSERT_TRUE(server.ready());
        QDir().mkpath(path(".local/opt/imlet/57/bin"));
        // The link target is relative, so `current` resolves to the 57 folder beside it; the
        // install test later expects it to lead to 58.
        QFile::link("57", path(".local/opt/imlet/current"));
        pause = std::make_unique<SharingPause>(Defaults::shared());
    }

    // Ownership of the host moves into the returned object. `host` is only a borrowed pointer to
    // it, valid while that object lives, and a further call redirects it to the new one.
    std::unique_ptr<Updates> updates(const QString &feedURL)
    {
        Updates::BuildSettings build{feedURL, QString::fromLatin1(server.publicKey().toBase64()), "2.3", "57",
                                     "Imlet's makers"};
        auto made = std::make_unique<RecordingHost>();
        host = made.get();
        auto result = std::make_unique<Updates>(build, Defaults::shared(), *pause, server.authority(), std::move(made));
        // The test process lives on after the quit callback, so the install can't depend on its
        // exit.
        result->adjustSettings = [](UpdateEngine::Settings &settings) {
            settings.canInstall = true;
            settings.waitForExit = false;
        };
        return result;
    }

    // Length and hash come from `archive`, so the same bytes must be put at /imlet-58.tar.gz for
    // the download to match. `firstProperties` is inserted unquoted and has to be a JSON object;
    // it is filled in last, so a percent sign in it can't be taken for a placeholder.
    QByteArray feed(const QByteArray &archive, const QByteArray &firstProperties = "{}")
    {
        return QString(R"({"items":[{"version":"2.4","build":58,)"
                       R"("releaseNotesHTML":"<h2>New</h2><ul><li>Faster start</li><li>Fix &amp; polish</li></ul>",)"
                       R"("download":{"url":"%1","length":%2,"sha256":"%3"},"properties":%4}]})")
            .arg(server.url("/imlet-58.tar.gz").toString())
            .arg(archive.size())
            .arg(QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex()))
            .arg(QString::fromUtf8(firstProperties))
            .toUtf8();
    }

    // The stub program writes its arguments to a file in the home folder, which is how a test sees
    // the relaunch. The payload is random, so two calls give different archives: keep one result
    // for both the server and the feed.
    QByteArray stubApp()
    {
        writeFile("source/bin/imlet-app", "#!/bin/bash\necho \"$@\" > \"$HOME/relaunched-with\"\n", 0755);
        // Random bytes do not shrink, so the update weighs about 1.0 MB.
        QFile random("/dev/urandom");
        random.open(QIODevice::ReadOnly);
        writeFile("source/share/imlet/payload", random.read(1000000));
        return UpdateServer::tarball(path("source"), {"."});
    }

    UpdateServer server;
    std::unique_ptr<SharingPause> pause;
    RecordingHost *host = nullptr;
};

TEST_F(UpdatesTest, FoundUpdateIsShownDownloadedAndInstalledWithARestart)
{
    const QByteArray archive = stubApp();
    server.put("/imlet-58.tar.gz", archive);
    server.putSignedFeed("/feed.json", feed(archive));
    auto app = updates(server.url("/feed.json").toString());
    bool quit = false;
    app->setQuitForInstall([&] {
        quit = true;
        app->finishAtQuit();
    });
    ASSERT_TRUE(app->configured());
    app->start();
    app->checkNow();
    UpdateModel &model = app->driver()->model();
    ASSERT_TRUE(waitUntil([&] { return model.screen() == UpdateModel::Screen::found || !host->alerts.isEmpty(); }))
        << host->alerts.join("\n").toStdString();
    EXPECT_EQ(model.title(), "Imlet 2.4 is ready");
    EXPECT_EQ(model.subtitle(), "You have 2.3 · 1.0 MB");
    const QVariantList lines = model.noteLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].toMap()["text"], "New");
    EXPECT_EQ(lines[0].toMap()["heading"], true);
    EXPECT_EQ(lines[1].toMap()["text"], "Faster start");
    EXPECT_EQ(lines[2].toMap()["text"], "Fix & polish");
    EXPECT_EQ(lines[2].toMap()["bullet"], true);
    EXPECT_EQ(model.primaryTitle(), "Update");

    QStringList seen;
    // The signal can fire many times on one screen, so only transitions and the 100% text are
    // kept. That text also becomes the last entry, so another signal while downloading adds
    // "downloading" again; removeDuplicates() below folds such repeats into the first.
    QObject::connect(&model, &UpdateModel::changed, [&] {
        if (seen.isEmpty() || seen.last() != model.screenName())
            seen << model.screenName();
        if (model.screen() == UpdateModel::Screen::downloading && model.progressText().startsWith("100%"))
            seen << model.progressText();
    });
    model.primary();
    ASSERT_TRUE(waitUntil([&] { return model.screen() == UpdateModel::Screen::readyToInstall || !host->alerts.isEmpty(); }))
        << host->alerts.join("\n").toStdString();
    seen.removeDuplicates();
    seen.removeAll("found");
    EXPECT_EQ(seen, (QStringList{"downloading", "100%  ·  1.0 MB of 1.0 MB", "extracting", "readyToInstall"}));
    EXPECT_EQ(model.title(), "Ready to install");

    model.primary();
    // Checked without waiting: the quit callback, and the switch of `current` to build 58, must
    // happen inside primary(). Only the relaunched program runs on its own time.
    EXPECT_TRUE(quit);
    EXPECT_EQ(model.screen(), UpdateModel::Screen::installing);
    EXPECT_EQ(QFileInfo(path(".local/opt/imlet/current")).symLinkTarget(), path(".local/opt/imlet/58"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path("relaunched-with")); }));
    EXPECT_EQ(readFile(path("relaunched-with")), "--relaunched\n");
}

TEST_F(UpdatesTest, OnlyASignedFeedPausesSharing)
{
    const QByteArray archive = stubApp();
    server.put("/imlet-58.tar.gz", archive);
    const QByteArray paused = feed(archive, R"({"imlet:sharingPaused":"  Paused for a fix  "})");
    // The added space leaves the JSON equally valid but changes the bytes, so the signature made
    // for `paused` no longer fits.
    server.put("/feed.json", paused + " ");
    server.put("/feed.json.sig", server.signature(paused));
    auto app = updates(server.url("/feed.json").toString());
    app->start();
    app->checkNow();
    ASSERT_TRUE(waitUntil([&] { return !host->alerts.isEmpty(); }));
    EXPECT_TRUE(host->alerts.first().startsWith("Couldn't update Imlet: "));
    EXPECT_TRUE(host->alerts.first().contains("signature"));
    // A pause is handed over through the event loop, so pending events run first; otherwise a
    // wrongly accepted one could go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(pause->isPaused());

    server.putSignedFeed("/feed.json", paused);
    app->checkNow();
    ASSERT_TRUE(waitUntil([&] { return pause->isPaused(); }));
    EXPECT_EQ(pause->message(), "Paused for a fix");
}

// The feed is properly signed, so the plain http address is what rules it out. Both servers share
// the log, so an empty list shows that neither was contacted.
TEST_F(UpdatesTest, AnHttpFeedIsNotSetUpAndNeverAsked)
{
    server.putSignedFeed("/feed.json", feed(stubApp()));
    auto app = updates(server.httpUrl("/feed.json").toString());
    EXPECT_FALSE(app->configured());
    app->start();
    EXPECT_EQ(app->existingUpdater(), nullptr);
    EXPECT_FALSE(app->canCheck());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdatesTest, FirstItemAloneDecidesThePause)
{
    UpdateItem plain;
    UpdateItem pausing;
    pausing.properties = {{"sharingPaused", "paused"}};
    struct Row {
        const char *name;
        std::optional<QString> before;
        QList<UpdateItem> items;
        std::optional<QString> after;
    };
    const Row rows[] = {
        {"first item pauses", std::nullopt, {pausing, plain}, QString()},
        {"first item without the property lifts a pause", QString("old"), {plain}, std::nullopt},
        {"property on the second item alone is ignored", std::nullopt, {plain, pausing}, std::nullopt},
        {"an empty feed lifts a pause", QString("old"), {}, std::nullopt},
    };
    for (const Row &row : rows) {
        // The pause object is shared by all rows, so each one sets its own starting state.
        pause->setMessage(row.before);
        FeedReader reader(*pause);
        reader.feedLoaded(row.items);
        // feedLoaded() must return before the pause changes; the wait below then lets the event
        // loop deliver it, while `reader` is still alive.
        EXPECT_EQ(pause->message(), row.before) << row.name << ": handed over at once";
        ASSERT_TRUE(waitUntil([&] { return pause->message() == row.after; })) << row.name;
    }
}

}
