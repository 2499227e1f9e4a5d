#include "ControlActions.h"

#include "support/RecordingClipboard.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

class ControlActionsTest : public Sandbox
{
protected:
    RecordingClipboard clipboard;
    RecordingOpener opener;
};

TEST_F(ControlActionsTest, CopyPutsTheTextAsIs)
{
    ControlActions::copy(QStringLiteral("~/Projects/a b/notes.md"));
    EXPECT_EQ(clipboard.copied, QStringList{QStringLiteral("~/Projects/a b/notes.md")});
}

TEST_F(ControlActionsTest, RevealShowsTheExpandedPathEvenWhenItIsGone)
{
    writeFile(QStringLiteral("Projects/notes.md"), "# Notes\n");
    ControlActions::reveal(QStringLiteral("~/Projects/notes.md"));
    ControlActions::reveal(QStringLiteral("~/Projects/gone.md"));
    EXPECT_EQ(opener.revealed, (QStringList{path(QStringLiteral("Projects/notes.md")),
                                            path(QStringLiteral("Projects/gone.md"))}));
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(ControlActionsTest, SendLinkOpensAMailDraftWhoseBodyIsExactlyTheLink)
{
    struct Row {
        const char *catches;
        QString link;
    };
    const Row rows[] = {
        {"plain address", QStringLiteral("https://example.com/")},
        {"ampersand cannot start another field", QStringLiteral("https://example.com/?a=1&to=x@evil.example")},
        {"hash cannot end the draft", QStringLiteral("https://example.com/#part")},
        {"spaces and percent signs", QStringLiteral("https://example.com/a%20b?q=50%")},
        {"line break cannot add a header", QStringLiteral("https://example.com/\r\nBcc: x@evil.example")},
        {"non-ASCII text", QStringLiteral("https://bücher.example/straße")},
    };
    for (const Row &row : rows) {
        opener.opened.clear();
        ControlActions::sendLink(row.link);
        ASSERT_EQ(opener.opened.size(), 1) << row.catches;
        const QUrl draft = opener.opened.first();
        EXPECT_EQ(draft.scheme(), QStringLiteral("mailto")) << row.catches;
        EXPECT_TRUE(draft.path().isEmpty()) << row.catches;
        const QUrlQuery query(draft);
        ASSERT_EQ(query.queryItems().size(), 1) << row.catches;
        EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), row.link) << row.catches;
        EXPECT_FALSE(draft.toString(QUrl::FullyEncoded).contains(QLatin1Char('\n'))) << row.catches;
    }
}

}
