#pragma once

#include <QString>

// The file the fakes of desktop services write to when a test of the whole
// application names one: each request becomes one line appended to it, and
// the file is the user's alone. False when it cannot be written.
bool appendTestLogLine(const QString &path, const QString &line);
