#pragma once

#include "PageSnapshotter.h"
#include "PreviewStore.h"

#include "support/SecondComputer.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// Pictures of pages as a test hands them out: each request waits until the
// test answers it, or is answered at once with `picture` when that is set.
class HeldSnapshotter : public PageSnapshotter
{
public:
    struct Held {
        PageShot shot;
        QPointer<QObject> context;
        std::function<void(std::optional<QByteArray>)> done;
    };

    void snapshot(const PageShot &shot, QObject *context, std::function<void(std::optional<QByteArray>)> done) override;
    // Answers the request at `index`, unless its context has gone.
    void answer(qsizetype index, std::optional<QByteArray> png);

    std::optional<QByteArray> picture;
    QList<Held> held;
};

// A PNG of a page: `size`, in two colours, so that scaling shows.
QByteArray pagePicture(QSize size);

// Ann's computer, which lets me in without asking, shares the imlet X with
// me and takes feedback on it; X runs on a port of its own. My center is
// connected to Ann, and my list holds X. Page pictures come from
// `snapshotter` through `previews`.
class FeedbackFixture : public SecondComputerFixture
{
protected:
    FeedbackFixture() : SecondComputerFixture({.myName = QStringLiteral("Bob"), .annAsksOnFirstConnection = false}) {}

    void SetUp() override;
    void TearDown() override;

    // X as my list holds it.
    ReceivedImlet receivedX() const;
    QString annPeer() const;

    std::shared_ptr<HeldSnapshotter> snapshotter = std::make_shared<HeldSnapshotter>();
    std::unique_ptr<PreviewStore> previews;

    QTcpServer xServer;
    QUuid x = QUuid::createUuid();
};
