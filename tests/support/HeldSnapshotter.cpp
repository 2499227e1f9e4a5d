/*
 * Every request is kept in held, even one that picture answers, and none is removed here, so an
 * index stays good for later.
 */
#include "support/HeldSnapshotter.h"

void HeldSnapshotter::snapshot(const PageShot &shot, QObject *context,
                               std::function<void(std::optional<QByteArray>)> done)
{
    held.append({shot, context, std::move(done)});
    if (picture) {
        // Never inside the call, as the real one answers.
        const qsizetype index = held.size() - 1;
        // picture is read when the queued call runs, so a change made before then counts. Qt drops
        // the call if the context is destroyed first.
        QMetaObject::invokeMethod(context, [this, index] { answer(index, picture); }, Qt::QueuedConnection);
    }
}

void HeldSnapshotter::answer(qsizetype index, std::optional<QByteArray> png)
{
    Held &one = held[index];
    if (one.context)
        one.done(std::move(png));
}
