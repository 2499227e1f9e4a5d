#pragma once

#include <QString>

// The words the status file uses for the state of a run. The application
// writes them and the command-line helper reads them back, so each is
// spelled here and nowhere else.
struct StatusWord {
    static const QString kStopped;
    static const QString kStarting;
    // A live run.
    static const QString kRunning;
    static const QString kUnhealthy;
    static const QString kStopping;
    static const QString kFailed;
    // A copy of an imlet that runs outside Imlet.
    static const QString kOutside;

    // An ended run stays listed as stopped or failed until its imlet goes.
    // Every other word, one of a newer application included, stands for a
    // run that still goes on, so a reader never hides something running.
    static bool isEnded(const QString &word);

    // Serving: live in Imlet, or a copy running outside it.
    static bool isUp(const QString &word);
};
