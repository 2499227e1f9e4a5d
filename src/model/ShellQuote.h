#pragma once

#include <QString>

// The one way text from outside reaches a line of shell that Imlet writes:
// in single quotes, each quote inside written as '\''. Nothing in such a
// word is expanded by the shell, neither $, nor backticks, nor line breaks.
QString shellQuoted(const QString &text);

// A shell word cannot hold U+0000: a text that does is refused before any
// script is written.
bool holdsNul(const QString &text);
