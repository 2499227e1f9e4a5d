#pragma once

#include <QCollator>

// The order a file manager lists names in: the user's language, runs of
// digits by their value. Qt collates the C locale by code points alone, deaf
// to the numeric mode, so a user without a language gets English collation,
// which uses the common root rules unchanged.
QCollator nameCollator(Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive);
