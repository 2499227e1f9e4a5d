#include "ClaudeShim.h"

QString claudeShimLine()
{
    // The folder is the value up to its last "/": POSIX, so bash runs it too.
    return QStringLiteral(R"([ -x "$CMUX_CLAUDE_WRAPPER_SHIM" ] && export PATH="${CMUX_CLAUDE_WRAPPER_SHIM%/*}:$PATH")");
}
