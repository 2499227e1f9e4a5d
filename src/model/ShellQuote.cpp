/*
 * Wraps text as one single-quoted shell word and detects U+0000.
 */
#include "ShellQuote.h"

QString shellQuoted(const QString &text)
{
    QString quoted = text;
    // Each inner quote closes the word, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool holdsNul(const QString &text)
{
    return text.contains(QChar(u'\0'));
}
