/*
 * Builds on two connected computers: SetUp() pairs them by invite, has Ann share a running X that
 * takes feedback, and fetches her list so that mine holds it. Each step waits for the one before,
 * as the exchanges finish in the event loop.
 */
#include "support/FeedbackFixture.h"

#include "support/WaitFor.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

QByteArray pagePicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x2f, 0x6f, 0xd6));
    {
        // The inner scope ends the painter before the image is written.
        QPainter painter(&image);
        // A size of 200 by 120 gives a strip 200 by 30 at the top and a block 66 by 60 at (20,
        // 40).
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
    ConnectionStore::setFeedbackFeatureFlag(true);
    SecondComputerFixture::SetUp();
    // A fatal assertion returns only from the function it is in, so a failure in the base must be
    // checked for here.
    if (HasFatalFailure())
        return;
    previews = std::make_unique<PreviewStore>(snapshotter, [] { return true; });

    center->connect(annStore->makeInvite(std::nullopt, annServer->addresses()));
    ASSERT_TRUE(waitUntil([&] { return center->busy().isEmpty(); }));
    center->settlePrompt();
    ASSERT_TRUE(annStore->connection(mine->id()));

    ASSERT_TRUE(xServer.listen(QHostAddress::LocalHost, 0));
    annHost.add(x, QStringLiteral("X"));
    // Listening on port 0 lets the system choose, so the real port is known only now; the entry
    // also marks X as running.
    annHost.ports[x] = xServer.serverPort();
    annStore->setPermission(SharePermission::open, x, mine->id());
    annStore->setAcceptsFeedback(true, x);
    ASSERT_TRUE(waitUntil([&] { return annServer->port().has_value(); }));
    center->check(annPeer());
    ASSERT_TRUE(waitUntil([&] { return center->busy().isEmpty(); }));
    // receivedX() takes the first entry without looking, and relies on this.
    ASSERT_EQ(center->connections()->received(annPeer()).size(), 1);
}

void FeedbackFixture::TearDown()
{
    stopComputers();
    previews.reset();
    // The flag is static and outlives the fixture, so it is put back for the tests that follow.
    ConnectionStore::setFeedbackFeatureFlag(false);
    SecondComputerFixture::TearDown();
}

ReceivedImlet FeedbackFixture::receivedX() const
{
    return center->connections()->received(annPeer()).first();
}

QString FeedbackFixture::annPeer() const
{
    return annProfile->id();
}
