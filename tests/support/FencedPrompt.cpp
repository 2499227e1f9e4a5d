/*
 * Finds the quoted line, takes the fence from the line above it, and looks for the same fence
 * further down.
 */
#include "support/FencedPrompt.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

void expectFenced(const QString &prompt, const QString &quoted)
{
    const QStringList lines = prompt.split('\n');
    const qsizetype at = lines.indexOf(QRegularExpression("^" + QRegularExpression::escape(quoted) + ".*"));
    // -1 means the line is missing, and 0 leaves no line above to hold a fence.
    ASSERT_GT(at, 0) << quoted.toStdString();
    const QString open = lines[at - 1];
    ASSERT_TRUE(open.startsWith("```")) << open.toStdString();
    // "````text" gives "````", so fences longer than three backticks work too.
    const QString fence = open.left(open.indexOf("text"));
    const qsizetype close = lines.indexOf(fence, at);
    ASSERT_GT(close, at) << quoted.toStdString();
    for (qsizetype i = at; i < close; ++i)
        EXPECT_NE(lines[i], fence);
}
