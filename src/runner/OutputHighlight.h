#pragma once

#include <QString>

#include <optional>

// Plain text tests on what a run printed: which lines read as errors or as
// warnings, and the one line that best says why a failed run ended. They are
// substring tests on the lower-cased line, so plurals, capitals and longer
// names that contain a word ("ECONNREFUSED: connection failed") all count.
namespace OutputHighlight {

bool isError(const QString &line);
// An error line is never also a warning line.
bool isWarning(const QString &line);

// The last line that reads as an error, else the last line, cut to 180
// characters; for an output without a single non-blank line, a sentence made
// from the exit status (or its absence).
QString failureReason(const QString &output, std::optional<int> status);

} // namespace OutputHighlight
