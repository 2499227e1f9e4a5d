#include "support/FeedbackFixture.h"

#include "Defaults.h"
#include "IdentityKeyStorage.h"

#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

void HeldSnapshotter::snapshot(const PageShot &shot, QObject *context,
                               std::function<void(std::optional<QByteArray>)> done)
{
    held.append({shot, context, std::move(done)});
    if (picture) {
        // Never inside the call, as the real one answers.
        const qsizetype index = held.size() - 1;
        QMetaObject::invokeMethod(context, [this, index] { answer(index, picture); }, Qt::QueuedConnection);
    }
}

void HeldSnapshotter::answer(qsizetype index, std::optional<QByteArray> png)
{
    Held &one = held[index];
    if (one.context)
        one.done(std::move(png));
}

QByteArray pagePicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x2f, 0x6f, 0xd6));
    {
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, size.width(), size.height() / 4), QColor(0xf4, 0xf1, 0xea));
        painter.fillRect(QRect(size.width() / 10, size.height() / 3, size.width() / 3, size.height() / 2),
                         QColor(0xff, 0xb3, 0x47));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

void FeedbackFixture::SetUp()
{
    Sandbox::SetUp();
    qputenv("IMLET_SHARING_ADDRESSES", "127.0.0.1");
    ConnectionStore::setFeedbackFeatureFlag(true);
    previews = std::make_unique<PreviewStore>(snapshotter, [] { return true; });

    Defaults::shared().setValue(QStringLiteral("profile.name"), QStringLiteral("Ann Lee"));
    annProfile = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("ann/Profile")),
                                                std::make_shared<MemoryIdentityKeyStorage>());
    ASSERT_TRUE(annProfile->loadKeys());
    annProfile->setAsksOnFirstConnection(false);
    annStore = std::make_unique<ConnectionStore>(ConnectionStore::Profile::of(*annProfile), path(QStringLiteral("ann")));
    annServer = std::make_unique<SharingServer>(*annStore, *annProfile, &annHost, 0, &annDiscovery);
    QObject::connect(annStore.get(), &ConnectionStore::accessChanged, annServer.get(), [this] { annServer->restart(); });
    // Ann's server listens only once there is a ticket to answer for.
    annStore->makeInvite(std::nullopt, {});
    annServer->restart();
    ASSERT_TRUE(waitUntil([&] { return annServer->port().has_value(); }));

    Defaults::shared().setValue(QStringLiteral("profile.name"), QStringLiteral("Bob"));
    mine = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("me/Profile")),
                                          std::make_shared<MemoryIdentityKeyStorage>());
    registry = startedStore(registryPath());
    pause = std::make_unique<SharingPause>(Defaults::shared());
    SharingCenter::Setup setup;
    setup.registry = registry.get();
    setup.port = 0;
    setup.discovery = std::make_unique<FakeServiceDiscovery>();
    setup.pause = pause.get();
    center = std::make_unique<SharingCenter>(*mine, QFileInfo(registryPath()).absolutePath(), std::move(setup));
    bool started = false;
    center->start([&] { started = true; });
    ASSERT_TRUE(waitUntil([&] { return started; }));

    center->connect(annStore->makeInvite(std::nullopt, annServer->addresses()));
    ASSERT_TRUE(waitUntil([&] { return center->busy().isEmpty(); }));
    center->settlePrompt();
    ASSERT_TRUE(annStore->connection(mine->id()));

    ASSERT_TRUE(xServer.listen(QHostAddress::LocalHost, 0));
    annHost.add(x, QStringLiteral("X"));
    annHost.ports[x] = xServer.serverPort();
    annStore->setPermission(SharePermission::open, x, mine->id());
    annStore->setAcceptsFeedback(true, x);
    ASSERT_TRUE(waitUntil([&] { return annServer->port().has_value(); }));
    center->check(annPeer());
    ASSERT_TRUE(waitUntil([&] { return center->busy().isEmpty(); }));
    ASSERT_EQ(center->connections()->received(annPeer()).size(), 1);
}

void FeedbackFixture::TearDown()
{
    if (registry)
        registry->setSharing(nullptr);
    center.reset();
    annServer.reset();
    previews.reset();
    ConnectionStore::setFeedbackFeatureFlag(false);
    qunsetenv("IMLET_SHARING_ADDRESSES");
    Sandbox::TearDown();
}

ReceivedImlet FeedbackFixture::receivedX() const
{
    return center->connections()->received(annPeer()).first();
}

QString FeedbackFixture::annPeer() const
{
    return annProfile->id();
}
