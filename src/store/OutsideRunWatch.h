#pragma once

#include "ProjectRecord.h"

#include <QObject>
#include <QTimer>

class RegistryStore;

// Watches for copies of the store's imlets that run outside Imlet: a scan
// off the main thread at every tick of its timer, whose result becomes the
// store's outside runs unless a newer result was applied first; and the stop
// of such a copy.
class OutsideRunWatch : public QObject
{
    Q_OBJECT

public:
    explicit OutsideRunWatch(RegistryStore &store);

    // Scans now and then every `seconds`; a later call sets a new interval.
    void startOutsideWatch(int seconds);
    void scanOutsideRuns();
    // Stops the listed copy; with `thenStart` the imlet starts in Imlet once
    // the copy is gone, or at once when none is listed.
    void stopOutsideRun(const ProjectRecord &record, bool thenStart);

private:
    RegistryStore &m_store;
    QTimer m_timer;
    // Scans overlap; a result older than the last one applied is dropped.
    quint64 m_scansStarted = 0;
    quint64 m_scanApplied = 0;
};
