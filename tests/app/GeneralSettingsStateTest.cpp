#include "GeneralSettingsState.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// The support message names the build it comes from; what a build lacks is
// written "?".
TEST(GeneralSettingsStateTest, TheSupportMessageNamesTheBuild)
{
    struct Row {
        const char *name;
        QString version;
        QString build;
        QString lastLine;
    };
    const std::vector<Row> rows{
        {"both", "2.3", "57", "Imlet 2.3 (57)"},
        {"no build number", "2.3", "", "Imlet 2.3 (?)"},
        {"nothing", "", "", "Imlet ? (?)"},
        {"a version that needs escaping", "2.3 beta&1", "57", "Imlet 2.3 beta&1 (57)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QUrl mail = GeneralSettingsState::supportMail(row.version, row.build);
        ASSERT_TRUE(mail.isValid());
        EXPECT_EQ(mail.scheme(), "mailto");
        EXPECT_EQ(mail.path(), GeneralSettingsState::supportAddress());
        const QUrlQuery query(mail);
        EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Imlet support");
        EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), "\n\n\n" + row.lastLine);
        EXPECT_EQ(query.queryItems().size(), 2) << "no part of the version starts a field of its own";
    }
}

} // namespace
