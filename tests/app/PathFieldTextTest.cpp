/*
 * Checks how a path is turned between the form a field shows, with "~" for the home folder, and
 * the absolute form that is stored. The sandbox supplies the home folder, so expected values are
 * built from home().
 */
#include "PathFieldText.h"

#include "support/Sandbox.h"

#include <gtest/gtest.h>

namespace {

using PathFieldTextTest = Sandbox;

TEST_F(PathFieldTextTest, TheHomeFolderShowsAsTildeAndOnlyAtTheStart)
{
    struct Row {
        const char *what;
        QString path; // "HOME" stands for the home folder
        QString shown;
    };
    const Row rows[] = {
        {"the home folder itself", "HOME", "~"},
        {"a path inside it", "HOME/code/site", "~/code/site"},
        {"a longer folder name that begins the same", "HOMEr/code", "HOMEr/code"},
        {"the home folder's path further on", "/backup/HOME/code", "/backup/HOME/code"},
        {"elsewhere", "/opt/site", "/opt/site"},
        {"empty", "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Both columns get the real home path, so "HOMEr/code" becomes a sibling folder that
        // merely shares the prefix and must stay unabbreviated.
        const QString path = QString(row.path).replace("HOME", home());
        EXPECT_EQ(PathFieldText::shown(path), QString(row.shown).replace("HOME", home()));
    }
}

TEST_F(PathFieldTextTest, ATypedTildeIsStoredAbsoluteAndShownAgainWithIt)
{
    EXPECT_EQ(PathFieldText::stored("~/code/site"), home() + "/code/site");
    EXPECT_EQ(PathFieldText::stored("~"), home());
    EXPECT_EQ(PathFieldText::stored("/opt/~site"), "/opt/~site");
    EXPECT_EQ(PathFieldText::shown(PathFieldText::stored("~/code/site")), "~/code/site");
}

} // namespace
