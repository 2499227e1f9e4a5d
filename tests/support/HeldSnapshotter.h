#pragma once

#include "PageSnapshotter.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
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
