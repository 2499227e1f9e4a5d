#pragma once

#include "PreviewStore.h"

#include "support/HeldSnapshotter.h"
#include "support/SecondComputer.h"

#include <QImage>
#include <QTcpServer>
#include <QUuid>

#include <memory>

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
