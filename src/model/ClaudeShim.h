#pragma once

#include <QString>

// A terminal may wrap the Claude program: it names the wrapper in
// CMUX_CLAUDE_WRAPPER_SHIM. This line of bash puts the wrapper's folder first
// on PATH when that names an executable, and fails otherwise, so a script
// chains the wrapped start after it with "&&" and its own start on the line
// below.
QString claudeShimLine();
