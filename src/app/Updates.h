#pragma once

#include <QObject>

// Keeps Imlet current from its signed update feed. A build without a feed
// address and key has nothing to check, and goes on without updates.
class Updates : public QObject
{
    Q_OBJECT

public:
    static Updates &shared();

    // Whether this build names an update feed.
    static bool isConfigured();
    // Starts the scheduled checks; without a feed, says so once in the log.
    void start();
    // A check the user asked for, shown with the updater's own screens;
    // nothing happens in a build without a feed.
    void checkNow();

private:
    Updates() = default;
    bool m_started = false;
};
