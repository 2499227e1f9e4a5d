#pragma once

#include <QString>

#include <string>

// The text with ESC, carriage returns, line feeds and other control
// characters written out, so that a failed comparison shows where two texts
// differ.
std::string show(const QString &text);
