#pragma once

#include <QStringView>

#include <optional>

// A port the user typed, already trimmed as the field wants: decimal digits
// with an optional sign, read as a port from 1024 to 65535; nothing for any
// other text, however many digits it has.
std::optional<int> userPort(QStringView text);
