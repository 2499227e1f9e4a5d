/*
 * Runs a real imlet and checks that the store takes a picture of its page a few seconds after the
 * address is known. The imlet's server logs the time of each request for the page, a version
 * number in the shared PreviewStore tells when a new picture is there, and the picture's own
 * pixels show that the right page was drawn. It needs chromium, bash and python3 on the machine.
 */
#include "RegistryStore.h"

#include "ManagedRun.h"
#include "PreviewStore.h"
#include "Timestamp.h"
#include "support/FreePort.h"
#include "support/OrphanReaper.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

// A page served from the imlet's own folder; the server notes when the page
// itself was asked for.
const QByteArray kServer = R"(#!/bin/bash
cat > index.html <<'PAGE'
<!doctype html><html><body style="background:#3366cc;color:white"><h1>Served by its start script</h1></body></html>
PAGE
exec python3 -c '
import http.server, os, time
class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/":
            with open("asked", "a") as f:
                f.write("%d\n" % int(time.time() * 1000))
        super().do_GET()
    def log_message(self, *args):
        pass
print("Serving on http://127.0.0.1:%s/" % os.environ["PORT"], flush=True)
http.server.ThreadingHTTPServer(("127.0.0.1", int(os.environ["PORT"])), Handler).serve_forever()
'
)";

class RegistryStorePreviewsTest : public Sandbox
{
protected:
    void TearDown() override
    {
        // The runs are ended while the store still exists, and the store goes before the sandbox
        // whose files it uses. The pointer is null if a test fails before it makes its store.
        if (store)
            store->terminateAllRuns();
        store.reset();
        Sandbox::TearDown();
    }

    OrphanReaper reaper;
    std::unique_ptr<RegistryStore> store;
};

TEST_F(RegistryStorePreviewsTest, RunningImletIsPicturedAFewSecondsAfterItsAddressIsKnown)
{
    // Without the browser the test would fail only after the long wait for a picture, so its
    // absence is reported at once.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        << "chromium is installed with the build dependencies";
    QDir().mkpath(path(QStringLiteral("served")));
    const QString script = writeFile(QStringLiteral("served/Start served.command"), kServer, 0700);
    ProjectRecord record(QUuid::createUuid(), QStringLiteral("served"), "", "Codex", path(QStringLiteral("served")),
                         LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false, timestampNow(),
                         timestampNow());
    record.preferredPort = freeLoopbackPort();
    writeRegistry({record});
    store = startedStore(registryPath());
    store->setPreviewsEnabled(true);
    // Read before the imlet opens, since the wait below looks for a rise above this number and not
    // for a fixed value.
    const int before = PreviewStore::shared().version(record.id);

    store->open(record, false);
    ManagedRun *run = store->run(record.id);
    ASSERT_TRUE(run) << store->errorMessage().toStdString();
    ASSERT_TRUE(waitUntil([&] { return run->detectedURL().has_value(); }));
    // The clock is read once the wait has noticed the address, so this can lag a little behind the
    // real moment and make the measured delay slightly short.
    const qint64 known = QDateTime::currentMSecsSinceEpoch();

    const QString picture = PreviewStore::previewFilePath(record.id, store->previewsFolder());
    ASSERT_TRUE(waitUntil([&] { return PreviewStore::shared().version(record.id) > before; }, 40s));
    const QList<QByteArray> asked = readFile(path(QStringLiteral("served/asked"))).split('\n');
    ASSERT_FALSE(asked.isEmpty());
    // The server writes milliseconds since the epoch, one line for each request for "/", so the
    // first line is the first visit. With an address known at 1000000 and a first line of 1003100,
    // the delay is 3100, within the limits of 2900 and 8000.
    const qint64 after = asked.first().toLongLong() - known;
    EXPECT_GE(after, 2900) << "asked " << after << " ms after the address was known";
    EXPECT_LE(after, 8000) << "asked " << after << " ms after the address was known";

    const QImage image(picture);
    EXPECT_EQ(image.size(), QSize(1280, 800));
    // The middle of the 1280 by 800 picture lies well below the heading, so it shows the bare page
    // background, #3366cc. A blank page would have another colour there.
    EXPECT_EQ(QColor(image.pixel(640, 400)), QColor(0x33, 0x66, 0xcc));
}

} // namespace
