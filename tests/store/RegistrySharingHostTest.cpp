#include "RegistrySharingHost.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ManagedRun.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingFile.h"
#include "Timestamp.h"
#include "UuidText.h"

#include "support/FreePort.h"
#include "support/ListenerSandbox.h"
#include "support/TestPictures.h"
#include "support/WaitFor.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// How far the process's resident memory rose at its peak since it was made.
class PeakMemory
{
public:
    PeakMemory()
    {
        // "5" resets the peak to what is resident now; where that is not
        // allowed, only a rise above the old peak shows.
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        const bool wasReset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1 && reset.flush();
        m_start = statusKB(wasReset ? "VmRSS:" : "VmHWM:");
    }
    qint64 growthKB() const { return statusKB("VmHWM:") - m_start; }

private:
    static qint64 statusKB(const QByteArray &key)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(key))
                return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
        }
        return 0;
    }
    qint64 m_start = 0;
};

const QString kPeer = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kKnownPeer = QStringLiteral("fedcba9876543210fedcba9876543210");

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class RegistrySharingHostTest : public ListenerSandbox
{
protected:
    ProjectRecord otherImlet(const QString &name, LaunchKind kind, const QString &target)
    {
        return ProjectRecord(QUuid::createUuid(), name, QStringLiteral("about ") + name, QStringLiteral("Other"),
                             path("."), LaunchAction{kind, target}, std::nullopt, std::nullopt, false,
                             timestampNow(), timestampNow());
    }

    // A sharing center that knows one person, Ann on "Ann's laptop".
    void withCenter(Connection::State state = Connection::State::connected)
    {
        SharingFile sharing;
        Connection ann;
        ann.id = kKnownPeer;
        ann.name = QStringLiteral("Ann");
        ann.mac = QStringLiteral("Ann's laptop");
        ann.signingKey = QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=");
        ann.state = state;
        ann.addedAt = QDateTime::currentDateTimeUtc();
        sharing.connections.append(ann);
        QDir().mkpath(store->registryFolder());
        QFile file(store->registryFolder() + QStringLiteral("/sharing.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*sharing.encode());
        file.close();
        profile = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Profile")),
                                                 std::make_shared<MemoryIdentityKeyStorage>());
        center = std::make_unique<SharingCenter>(*profile, store->registryFolder());
        ASSERT_TRUE(center->connections()->connection(kKnownPeer));
        store->setSharing(center.get());
    }

    void TearDown() override
    {
        if (store)
            store->setSharing(nullptr);
        center.reset();
        profile.reset();
        ListenerSandbox::TearDown();
    }

    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<SharingCenter> center;
};

TEST_F(RegistrySharingHostTest, DescribesEachKindOfImlet)
{
    const ProjectRecord script = bashImlet("server", "sleep 300\n");
    const ProjectRecord link = otherImlet("docs", LaunchKind::url, QStringLiteral("https://example.org/"));
    const ProjectRecord document = otherImlet("plan", LaunchKind::file, writeFile("plan.txt", "plan"));
    RegistrySharingHost host(storeWith({script, link, document}));

    struct Case {
        const char *name;
        ProjectRecord record;
        QString kind;
        bool canStart;
    } cases[] = {
        {"start script", script, "App", true},
        {"web address", link, "Link", false},
        {"document", document, "Document", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SharedImletInfo> info = host.sharedInfo(c.record.id);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->id, c.record.id);
        EXPECT_EQ(info->name, c.record.name);
        EXPECT_EQ(info->summary, c.record.summary);
        EXPECT_EQ(info->kind, c.kind);
        EXPECT_FALSE(info->isRunning);
        // The server decides these per viewer.
        EXPECT_FALSE(info->canStart);
        EXPECT_FALSE(info->acceptsFeedback);
        EXPECT_FALSE(info->icon);
        EXPECT_EQ(host.canStart(c.record.id), c.canStart);
    }

    const QUuid unknown = QUuid::createUuid();
    EXPECT_FALSE(host.sharedInfo(unknown));
    EXPECT_FALSE(host.runningPort(unknown));
    EXPECT_FALSE(host.canStart(unknown));

    store->open(script, false);
    ASSERT_TRUE(store->isRunning(script.id));
    EXPECT_TRUE(host.sharedInfo(script.id)->isRunning);
}

TEST_F(RegistrySharingHostTest, IconIsEncodedOncePerFileVersion)
{
    ProjectRecord record = otherImlet("site", LaunchKind::url, QStringLiteral("https://example.org/"));
    const QString icon = path("icons/site.png");
    QDir().mkpath(path("icons"));
    ASSERT_TRUE(filled({128, 128}, QColor(200, 20, 20)).save(icon));
    record.iconPath = QStringLiteral("~/icons/site.png");
    ProjectRecord broken = otherImlet("broken", LaunchKind::url, QStringLiteral("https://example.org/"));
    broken.iconPath = writeFile("icons/broken.png", "not a picture");
    RegistrySharingHost host(storeWith({record, broken}));

    const std::optional<QByteArray> red = host.sharedInfo(record.id)->icon;
    ASSERT_TRUE(red);
    EXPECT_TRUE(red->startsWith("\xFF\xD8\xFF"));
    EXPECT_EQ(store->sharedIcons().size(), 1);

    // Other content under the same modification time is taken for the same
    // file version: the remembered bytes answer.
    const QDateTime stamp = QFileInfo(icon).lastModified();
    ASSERT_TRUE(filled({128, 128}, QColor(20, 20, 200)).save(icon));
    {
        QFile file(icon);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(host.sharedInfo(record.id)->icon, red);

    // Touching the file makes a new version, and the next answer carries it.
    {
        QFile file(icon);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp.addSecs(5), QFileDevice::FileModificationTime));
    }
    const std::optional<QByteArray> blue = host.sharedInfo(record.id)->icon;
    ASSERT_TRUE(blue);
    EXPECT_NE(blue, red);
    const QImage seen = QImage::fromData(*blue);
    EXPECT_GT(qBlue(seen.pixel(48, 48)), 150);
    EXPECT_EQ(store->sharedIcons().size(), 2);

    // A file that is no picture is remembered as having no icon.
    EXPECT_FALSE(host.sharedInfo(broken.id)->icon);
    EXPECT_EQ(store->sharedIcons().size(), 3);
}

TEST_F(RegistrySharingHostTest, RunningPortIsOnlyEverOneTheImletListensOn)
{
    const int other = freeLoopbackPort();
    ASSERT_GT(listen(other, QStringLiteral("elsewhere")), 0);
    const QByteArray otherText = QByteArray::number(other);

    struct Case {
        const char *name;
        QByteArray body;
        // The run has settled once this holds.
        std::function<bool(const ManagedRun &, int)> settled;
        bool answersOwnPort;
    } cases[] = {
        {"printed address on its own port",
         "echo \"Serving on http://127.0.0.1:$PORT/\"\n" + kServeOnPort,
         [](const ManagedRun &run, int port) {
             return run.listeningPorts() == QList<int>{port} && run.detectedURL() &&
                    run.detectedURL()->port() == port;
         },
         true},
        {"listens without printing an address", "exec python3 -m http.server \"$PORT\" --bind 127.0.0.1 >/dev/null 2>&1\n",
         [](const ManagedRun &run, int port) { return run.listeningPorts() == QList<int>{port}; }, true},
        // The run prints the address of a service it does not own; after
        // the grace time that address becomes its detected one.
        {"printed address of another program",
         "echo \"Database console on http://127.0.0.1:" + otherText + "/\"\nexec sleep 300\n",
         [other](const ManagedRun &run, int) { return run.detectedURL() && run.detectedURL()->port() == other; },
         false},
    };
    QList<ProjectRecord> records;
    QList<int> ports;
    for (const Case &c : cases) {
        ports << freeLoopbackPort();
        records << bashImlet(QString::fromLatin1(c.name).replace(' ', '-'), c.body, ports.last());
    }
    RegistrySharingHost host(storeWith(records));

    for (qsizetype i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_FALSE(host.runningPort(records[i].id)) << "not running yet";
        store->open(records[i], false);
        ManagedRun *run = store->run(records[i].id);
        ASSERT_TRUE(run);
        ASSERT_TRUE(waitUntil([&] { return cases[i].settled(*run, ports[i]); }));
        EXPECT_EQ(host.runningPort(records[i].id), cases[i].answersOwnPort ? std::optional<int>(ports[i]) : std::nullopt);
        EXPECT_NE(host.runningPort(records[i].id), std::optional<int>(other));
    }

    // A run that ended answers nothing.
    store->run(records[0].id)->stop();
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(records[0].id); }));
    EXPECT_FALSE(host.runningPort(records[0].id));
}

TEST_F(RegistrySharingHostTest, APeerStartIsQuietAndAnnounced)
{
    // The script shows whether it got the quiet-start environment.
    const ProjectRecord script =
        bashImlet("server", "echo \"quiet=${IMLET_QUIET_UNTIL:-no}\" > env\n" + kServeOnPort,
                  freeLoopbackPort());
    // A start script that is not there when the peer asks.
    const ProjectRecord missing = bashImlet("missing", "echo \"quiet=${IMLET_QUIET_UNTIL:-no}\" > env\nexec sleep 300\n");
    const QString missingScript = missing.launch.target;
    ASSERT_TRUE(QFile::rename(missingScript, missingScript + ".away"));
    const ProjectRecord link = otherImlet("docs", LaunchKind::url, QStringLiteral("https://example.org/"));
    const ProjectRecord document = otherImlet("plan", LaunchKind::file, writeFile("plan.txt", "plan"));
    RegistrySharingHost host(storeWith({script, missing, link, document}));
    QList<std::pair<QUuid, QString>> announced;
    QObject::connect(store.get(), &RegistryStore::remoteStarted,
                     [&](const ProjectRecord &started, const QString &person) { announced.append({started.id, person}); });

    // Only a start script is started for a peer; the others, and a script
    // that is not there, leave no notice.
    for (const ProjectRecord &record : {link, document, missing}) {
        SCOPED_TRACE(record.name.toStdString());
        host.start(record.id, kPeer);
        EXPECT_FALSE(store->isRunning(record.id));
        EXPECT_TRUE(store->notice().isEmpty()) << store->notice().toStdString();
    }
    EXPECT_EQ(announced.size(), 0);

    host.start(script.id, kPeer);
    ASSERT_TRUE(store->isRunning(script.id));
    EXPECT_EQ(store->notice(), QStringLiteral("A connection started server"));
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.at(0), std::make_pair(script.id, QStringLiteral("A connection")));
    const QString env = path("projects/server/env");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(env).size() > 0; }));
    EXPECT_FALSE(readFile(env).startsWith("quiet=no")) << readFile(env).toStdString();

    // Already running: nothing more.
    store->setNotice(QString());
    host.start(script.id, kPeer);
    EXPECT_TRUE(store->notice().isEmpty());
    EXPECT_EQ(announced.size(), 1);

    // The peer's failed start leaves no quiet start behind for the
    // owner's own next one.
    ASSERT_TRUE(QFile::rename(missingScript + ".away", missingScript));
    store->open(missing, false);
    const QString missingEnv = path("projects/missing/env");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(missingEnv).size() > 0; }));
    EXPECT_TRUE(readFile(missingEnv).startsWith("quiet=no"));
}

TEST_F(RegistrySharingHostTest, AKnownPeerIsNamedInNoticesAndVisits)
{
    const ProjectRecord script = bashImlet("server", kServeOnPort, freeLoopbackPort());
    RegistrySharingHost host(storeWith({script}));
    withCenter();

    host.start(script.id, kKnownPeer);
    ASSERT_TRUE(store->isRunning(script.id));
    EXPECT_EQ(store->notice(), QStringLiteral("Ann started server"));

    EXPECT_FALSE(center->connections()->openedDate(script.id, kKnownPeer));
    host.noteVisit(script.id, kKnownPeer);
    EXPECT_TRUE(center->connections()->openedDate(script.id, kKnownPeer));
    host.noteVisit(script.id, kPeer);
    const QMap<QString, Visit> visits = store->presence().value(script.id);
    ASSERT_TRUE(visits.contains("peer:" + kKnownPeer));
    EXPECT_EQ(visits["peer:" + kKnownPeer].name, QStringLiteral("Ann"));
    EXPECT_EQ(visits["peer:" + kKnownPeer].detail, QStringLiteral("Ann's laptop"));
    ASSERT_TRUE(visits.contains("peer:" + kPeer));
    EXPECT_EQ(visits["peer:" + kPeer].name, QStringLiteral("A connection"));

    center->connections()->setPermission(SharePermission::open, script.id, kKnownPeer);
    host.receiveFeedback(script.id, kKnownPeer, QStringLiteral("Looks good"), std::nullopt);
    ASSERT_EQ(store->feedbackNotes().value(script.id).size(), 1);
    const FeedbackNote note = store->feedbackNotes().value(script.id).first();
    EXPECT_EQ(note.from, QStringLiteral("Ann"));
    EXPECT_EQ(note.mac, std::optional<QString>(QStringLiteral("Ann's laptop")));
    EXPECT_EQ(store->notice(), QStringLiteral("Ann sent feedback on server"));
}

TEST_F(RegistrySharingHostTest, AFeedbackPictureIsKeptOnlyAsAJpegMadeHere)
{
    const ProjectRecord record = otherImlet("site", LaunchKind::url, QStringLiteral("https://example.org/"));
    QDateTime now = QDateTime::currentDateTimeUtc();
    RegistrySharingHost host(storeWith({record}), [&] { return now; });
    withCenter();
    center->connections()->setPermission(SharePermission::open, record.id, kKnownPeer);

    // Noise keeps a PNG large: 600 KB of it is over the limit.
    QImage noisy(460, 460, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, random.generate() | 0xFF000000u);
    const QByteArray large = encoded(noisy, "PNG");
    ASSERT_GT(large.size(), 512 * 1024) << large.size();
    const QByteArray gif = QByteArray("GIF89a") + QByteArray(64, '\0');
    // A whole JPEG, its end marker last, 600 KB long.
    QByteArray bigJpeg = encoded(filled({64, 64}, Qt::gray), "JPEG");
    bigJpeg.insert(bigJpeg.size() - 2, QByteArray(600 * 1024, '\0'));
    // Whole and small, but 81 MB once decoded.
    QImage vast(4500, 4500, QImage::Format_RGB32);
    vast.fill(Qt::gray);
    const QByteArray bomb = encoded(vast, "PNG");
    vast = QImage();
    ASSERT_LT(bomb.size(), 512 * 1024) << bomb.size();

    struct Case {
        const char *name;
        std::optional<QByteArray> picture;
        std::optional<QSize> kept;
    } cases[] = {
        {"png becomes jpeg", encoded(filled({120, 80}, Qt::darkGreen), "PNG"), QSize(120, 80)},
        {"wide picture is narrowed", encoded(filled({1800, 300}, Qt::gray), "JPEG"), QSize(900, 150)},
        {"over 512 KB", large, std::nullopt},
        {"600 KB of jpeg", bigJpeg, std::nullopt},
        {"gif", gif, std::nullopt},
        {"png declaring 40000 x 40000", pngDeclaring(QSize(40000, 40000)), std::nullopt},
        {"png of 4500 x 4500", bomb, std::nullopt},
        {"tiff", QByteArray("II*\x00\x08\x00\x00\x00", 8) + QByteArray(64, '\0'), std::nullopt},
        {"webp", QByteArray("RIFF\x1a\x00\x00\x00WEBPVP8 ", 16) + QByteArray(16, '\0'), std::nullopt},
        {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40000\" height=\"40000\"/>", std::nullopt},
        {"jpeg cut short", encoded(filled({400, 300}, Qt::gray), "JPEG").chopped(200), std::nullopt},
        {"png magic then garbage", QByteArray("\x89PNG\r\n\x1A\n") + QByteArray(100, 'x'), std::nullopt},
        {"garbage", QByteArray(2000, 'x'), std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    const auto pictures = [&] {
        QStringList files = QDir(store->feedbackFolder()).entryList(QDir::Files);
        files.removeAll(QStringLiteral("notes.json"));
        return files;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store->setNotice(QString());
        const QString text = QStringLiteral("note: ") + c.name;
        now = now.addSecs(11);
        const QStringList picturesBefore = pictures();
        const PeakMemory memory;
        host.receiveFeedback(record.id, kKnownPeer, text, c.picture);
        const FeedbackNote note = store->feedbackNotes().value(record.id).last();
        EXPECT_EQ(note.note, text);
        EXPECT_EQ(store->notice(), QStringLiteral("Ann sent feedback on site"));
        ASSERT_EQ(note.imageFile.has_value(), c.kept.has_value());
        if (!c.kept) {
            EXPECT_LT(memory.growthKB(), 64 * 1024);
            EXPECT_EQ(pictures(), picturesBefore);
            continue;
        }
        const QByteArray stored = readFile(store->feedbackFolder() + '/' + *note.imageFile);
        EXPECT_TRUE(stored.startsWith("\xFF\xD8\xFF"));
        EXPECT_NE(stored, *c.picture);
        QBuffer buffer;
        buffer.setData(stored);
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        EXPECT_EQ(reader.size(), *c.kept);
    }
    EXPECT_EQ(store->feedbackNotes().value(record.id).size(), qsizetype(std::size(cases)));
    // Each note also counts as a visit of the one sender.
    EXPECT_EQ(store->presence().value(record.id).keys(), QStringList{"peer:" + kKnownPeer});
}

// Notes reach the owner's coding tool and disk: only people the imlet is
// shared with may send them, and not without end.
TEST_F(RegistrySharingHostTest, FeedbackIsTakenOnlyFromConnectedPeopleWithAccessAndInModeration)
{
    const ProjectRecord shared = otherImlet("site", LaunchKind::url, QStringLiteral("https://example.org/"));
    const ProjectRecord other = otherImlet("other", LaunchKind::url, QStringLiteral("https://example.org/"));
    QDateTime now = QDateTime::currentDateTimeUtc();
    RegistrySharingHost host(storeWith({shared, other}), [&] { return now; });
    auto notes = [&](const ProjectRecord &r) { return store->feedbackNotes().value(r.id).size(); };

    withCenter();
    center->connections()->setPermission(SharePermission::open, shared.id, kKnownPeer);
    host.receiveFeedback(shared.id, kPeer, "a stranger", std::nullopt);
    host.receiveFeedback(other.id, kKnownPeer, "no access to this one", std::nullopt);
    EXPECT_EQ(notes(other), 0);
    EXPECT_TRUE(store->feedbackNotes().isEmpty());

    host.receiveFeedback(shared.id, kKnownPeer, "first", std::nullopt);
    now = now.addSecs(9);
    host.receiveFeedback(shared.id, kKnownPeer, "too soon", std::nullopt);
    ASSERT_EQ(notes(shared), 1);
    for (int i = 2; i <= 101; ++i) {
        now = now.addSecs(10);
        host.receiveFeedback(shared.id, kKnownPeer, QString::number(i), std::nullopt);
    }
    ASSERT_EQ(notes(shared), 100);
    EXPECT_EQ(store->feedbackNotes().value(shared.id).last().note, "100");
}

TEST_F(RegistrySharingHostTest, APermissionHeldBeforeApprovalLetsNoNoteIn)
{
    const ProjectRecord shared = otherImlet("site", LaunchKind::url, QStringLiteral("https://example.org/"));
    RegistrySharingHost host(storeWith({shared}));
    withCenter(Connection::State::needsMyApproval);
    center->connections()->setPermission(SharePermission::openAndStart, shared.id, kKnownPeer);
    ASSERT_TRUE(center->connections()->permission(shared.id, kKnownPeer));
    host.receiveFeedback(shared.id, kKnownPeer, "let me in", std::nullopt);
    EXPECT_TRUE(store->feedbackNotes().isEmpty());
}

TEST_F(RegistrySharingHostTest, AVisitMovesOnlyAfterTenSeconds)
{
    const ProjectRecord record = otherImlet("site", LaunchKind::url, QStringLiteral("https://example.org/"));
    storeWith({record});
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QSignalSpy changed(store.get(), &RegistryStore::presenceChanged);

    struct Step {
        const char *name;
        int secondsAfterStart;
        int lastSeenAfterStart;
    } steps[] = {
        {"first visit", 0, 0},
        {"within ten seconds", 9, 0},
        {"ten seconds on", 10, 10},
        {"soon after the refresh", 15, 10},
        {"well after", 60, 60},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        store->recordVisit(record.id, "peer:" + kPeer, QStringLiteral("A connection"), std::nullopt, false,
                           start.addSecs(step.secondsAfterStart));
        const Visit visit = store->presence().value(record.id).value("peer:" + kPeer);
        EXPECT_EQ(visit.firstSeen, start);
        EXPECT_EQ(visit.lastSeen, start.addSecs(step.lastSeenAfterStart));
    }
    EXPECT_EQ(changed.size(), 3);
}

}
