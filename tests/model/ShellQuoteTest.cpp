#include "ShellQuote.h"

#include "support/Sandbox.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class ShellQuoteTest : public Sandbox
{
};

// Each hostile text, quoted into a real bash line, comes out exactly as it
// went in, and nothing in it runs.
TEST_F(ShellQuoteTest, BashReadsEveryQuotedTextAsItself)
{
    const QString marker = path("ran");
    const QStringList texts{
        "plain",
        "with spaces  and\ttabs",
        "it's",
        "''",
        "$(touch " + marker + ")",
        "`touch " + marker + "`",
        "$HOME and ${HOME}",
        "line one\nline two\n",
        "back\\slash\\",
        "; touch " + marker + " #",
        "-n",
        "",
        "Grüße ✓",
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_FALSE(holdsNul(text));
        QProcess bash;
        bash.start("/bin/bash", {"-c", "printf '%s' " + shellQuoted(text)});
        ASSERT_TRUE(bash.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(bash.readAllStandardOutput()), text);
        EXPECT_FALSE(QFileInfo::exists(marker));
    }
    EXPECT_TRUE(holdsNul(QString("a") + QChar(u'\0') + "b"));
}

} // namespace
