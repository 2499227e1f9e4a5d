/*
 * Defines the status words and sorts them by exact, case-sensitive comparison. The two tests are
 * not opposites: starting, unhealthy, stopping and unknown words are neither ended nor up.
 */
#include "StatusWord.h"

const QString StatusWord::kStopped = QStringLiteral("stopped");
const QString StatusWord::kStarting = QStringLiteral("starting");
const QString StatusWord::kRunning = QStringLiteral("running");
const QString StatusWord::kUnhealthy = QStringLiteral("unhealthy");
const QString StatusWord::kStopping = QStringLiteral("stopping");
const QString StatusWord::kFailed = QStringLiteral("failed");
const QString StatusWord::kOutside = QStringLiteral("outside");

bool StatusWord::isEnded(const QString &word)
{
    return word == kStopped || word == kFailed;
}

bool StatusWord::isUp(const QString &word)
{
    return word == kRunning || word == kOutside;
}
