/*
 * Checks that SecretMask replaces the values of settings lines by a mark that carries their key.
 * The table feeds settings text straight to addSettingsText and compares what apply makes of a
 * second text; the sandbox tests go through forProject, which gathers values from a folder's
 * settings files and from the environment passed in. Keys stay readable in the result, so an
 * expected string also shows which setting a mark came from.
 */
#include "SecretMask.h"

#include "support/Sandbox.h"

#include <QDir>

#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>

namespace {

// One case: `settings` is parsed, then `text` must come out of apply as `masked`. `what` only
// names the row in failure output.
struct MaskRow {
    const char *what;
    const char *settings;
    const char *text;
    const char *masked;
};

// GoogleTest finds this by argument type and prints the row's description; without it a failure
// would show the struct's raw bytes.
void PrintTo(const MaskRow &row, std::ostream *os)
{
    *os << row.what;
}

class SettingsValues : public ::testing::TestWithParam<MaskRow>
{
};

TEST_P(SettingsValues, AreMaskedInTheText)
{
    const MaskRow &row = GetParam();
    SecretMask mask;
    mask.addSettingsText(QString::fromUtf8(row.settings));
    EXPECT_EQ(mask.apply(QString::fromUtf8(row.text)), QString::fromUtf8(row.masked));
}

// The length rule lies between the first rows' values: "abcdef" with 6 characters stays and
// "develop" with 7 is masked. In the overlap row A covers positions 2 to 9 of the text and B
// positions 6 to 13, so one mark under A's name replaces 2 to 13 and only "xx" and "yy" remain.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsValues,
    ::testing::Values(
        MaskRow{"a plain value, every time it appears", "API_KEY=sk-abcdef123\n", "key sk-abcdef123 and sk-abcdef123",
                "key «redacted API_KEY» and «redacted API_KEY»"},
        MaskRow{"a value of 6 characters is kept", "MODE=develop\nSHORT=abcdef\n", "abcdef develop",
                "abcdef «redacted MODE»"},
        MaskRow{"quotes are not part of the value", "TOKEN=\"tok 1234567\"\nOTHER='pa$$word9'\n",
                "got tok 1234567, pa$$word9", "got «redacted TOKEN», «redacted OTHER»"},
        MaskRow{"export and comments", "# SECRET=commented-out\nexport DB_URL=postgres://u:p@h/db # prod\n",
                "connect postgres://u:p@h/db commented-out", "connect «redacted DB_URL» commented-out"},
        MaskRow{"a value inside another is masked with the longer one", "HOST=db.example.org\n"
                                                                        "URL=https://db.example.org:5432\n",
                "at https://db.example.org:5432 (db.example.org)", "at «redacted URL» («redacted HOST»)"},
        MaskRow{"overlapping values leave no piece of either", "A=abcdefgh\nB=efghijkl\n", "xxabcdefghijklyy",
                "xx«redacted A»yy"},
        MaskRow{"CR LF line ends", "KEY=secret-value\r\nNEXT=another-one\r\n", "secret-value another-one",
                "«redacted KEY» «redacted NEXT»"}));

class SecretMaskTest : public Sandbox
{
};

TEST_F(SecretMaskTest, EnvironmentAndEveryEnvFileOfTheFolderAreMasked)
{
    const QString folder = path("shop");
    writeFile("shop/.env", "STRIPE_KEY=sk_live_from_env\n");
    writeFile("shop/.env.production.local", "SENTRY_DSN=https://key@sentry.example/1\n");
    writeFile("shop/env.txt", "NOT_READ=not-a-settings-file\n");
    // PORT is passed in like the key beside it, but "3000" is too short to be masked and must
    // survive.
    const SecretMask mask = SecretMask::forProject(folder, {{"OPENAI_API_KEY", "sk-proj-launch"}, {"PORT", "3000"}});
    EXPECT_EQ(mask.apply("sk_live_from_env sk-proj-launch https://key@sentry.example/1 not-a-settings-file 3000"),
              "«redacted STRIPE_KEY» «redacted OPENAI_API_KEY» «redacted SENTRY_DSN» not-a-settings-file 3000");
}

// A pipe under a settings name would never end a read; it is passed over.
TEST_F(SecretMaskTest, APipeNamedLikeASettingsFileIsNotRead)
{
    ASSERT_TRUE(QDir().mkpath(path("shop")));
    ASSERT_EQ(::mkfifo(path("shop/.env").toLocal8Bit().constData(), 0600), 0);
    writeFile("shop/.env.local", "KEY=local-secret\n");
    EXPECT_EQ(SecretMask::settingsFiles(path("shop")), QStringList{path("shop/.env.local")});
    EXPECT_EQ(SecretMask::forProject(path("shop"), {}).apply("local-secret"), "«redacted KEY»");
}

}
