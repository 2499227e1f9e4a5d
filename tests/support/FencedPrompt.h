#pragma once

#include <QString>

// Where `quoted` starts a line of `prompt`, the line before opens a fence
// that closes only after it, and nothing between closes it early: what a
// note says stays quoted data, whatever it holds.
void expectFenced(const QString &prompt, const QString &quoted);
