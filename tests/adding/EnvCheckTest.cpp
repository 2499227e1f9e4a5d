/*
 * Checks how setting names are read from env-style text, and how a project's example file is
 * compared with its settings files and a given environment. The first test hands text straight to
 * the parser; the others write files into a project folder under the sandbox and run the whole
 * check on it. The tables pair an input with the expected result, and one test rebuilds the
 * project folder for each row so that rows stay independent. The last two tests cover a named pipe
 * in place of a settings file and the rule that values stay out of the report.
 */
#include "EnvCheck.h"

#include "support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Adds one project folder to the sandbox. The fixture is built anew for each test, so files
// written by one test are not there for the next.
class EnvCheckTest : public Sandbox
{
protected:
    QString project() const { return path("project"); }

    // Overriding SetUp replaces the one of the base class, so that one has to be called by hand,
    // and before the folder is made under path().
    void SetUp() override
    {
        Sandbox::SetUp();
        QDir().mkpath(project());
    }

    // The name is relative to the project folder, so ".env" ends up as "project/.env" in the
    // sandbox.
    void write(const QString &name, const QByteArray &text) { writeFile("project/" + name, text); }
};

TEST_F(EnvCheckTest, NamesInAFile)
{
    struct Row {
        const char *what;
        QByteArray text;
        QStringList withEmpty;  // requireValue false
        QStringList withValue;  // requireValue true
    };
    // Where the two lists differ, the name was found but its value came out empty. For D= "' the
    // blanks and both quotes go and nothing is left, so D is in the first list and not in the
    // second. For B= " ' the blank between the quotes remains, so B is in both, even though the
    // two quotes are of different kinds.
    const Row rows[] = {
        {"plain and exported", "PORT=3000\nexport HOST=\"x\"\n", {"PORT", "HOST"}, {"PORT", "HOST"}},
        {"empty and quoted-empty values", "A=\nB=\"\"\nC=''\nD= \"' \n", {"A", "B", "C", "D"}, {}},
        // Only the quotes at the ends go; what they held is the value.
        {"a quoted space is a value", "A=\" \"\nB= \" ' \n", {"A", "B"}, {"A", "B"}},
        {"value after quotes and blanks", "A = ' x ' \n", {"A"}, {"A"}},
        {"comments and lines without =", "# PORT=3000\n  # B=1\nJUST_A_WORD\n", {}, {}},
        {"names with blanks or dashes", "MY PORT=1\nMY-PORT=1\n=1\n", {}, {}},
        {"export with two spaces", "export  PORT=1\n", {"PORT"}, {"PORT"}},
        {"export without a space is a name", "exportPORT=1\n", {"exportPORT"}, {"exportPORT"}},
        {"only the first = splits", "URL=postgres://u:p@h/db?a=b\n", {"URL"}, {"URL"}},
        {"repeats once, first place", "B=1\nA=1\nB=2\n", {"B", "A"}, {"B", "A"}},
        {"a repeat with a value counts", "A=\nA=1\n", {"A"}, {"A"}},
        {"Windows line ends", "A=1\r\nB=2\r\n", {"A", "B"}, {"A", "B"}},
        {"other Unicode line breaks", "A=1\u2028B=2\u0085C=3\fD=4", {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
        {"Unicode letters and digits", "ÄPFEL_٣=1\n𝒳=1\n", {"ÄPFEL_٣", "𝒳"}, {"ÄPFEL_٣", "𝒳"}},
        {"leading tabs and spaces", "\t  A=1\u00a0\n", {"A"}, {"A"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The rows hold UTF-8 bytes, so the text must be decoded before the Unicode line breaks
        // and letters mean anything to the parser.
        const QString text = QString::fromUtf8(row.text);
        // Both modes run on the same text, so a row also proves that requireValue drops names but
        // does not reorder them.
        EXPECT_EQ(EnvCheck::names(text, false), row.withEmpty);
        EXPECT_EQ(EnvCheck::names(text, true), row.withValue);
    }
}

TEST_F(EnvCheckTest, ReportsWhatTheExampleListsAndNothingSets)
{
    using Files = QList<std::pair<QString, QByteArray>>;
    struct Row {
        const char *what;
        Files files;
        QMap<QString, QString> environment;
        // No value means there is nothing to report; the row's message is then left empty and is
        // not compared.
        std::optional<EnvCheck::Report> report;
        QString message;
    };
    // Lists three names, one of them without a value. The example counts names, so B belongs to
    // the total of 3 just as A and C do.
    const QByteArray abc = "A=1\nB=\nC=x\n";
    // The last field of a Report is how many names the example lists, the list before it what is
    // still missing. With A=1 and B="" in .env and the example abc, A is set, B is empty and C is
    // absent, which gives B and C missing out of 3. An empty value counts differently by place: in
    // a settings file it leaves the name missing, in the environment it sets it.
    const Row rows[] = {
        {"empty and quoted-empty values do not count", {{".env.example", abc}, {".env", "A=1\nB=\"\"\n"}}, {},
         EnvCheck::Report{".env.example", false, {"B", "C"}, 3}, ".env is missing B, C, listed in .env.example."},
        {"no settings file", {{".env.example", abc}}, {}, EnvCheck::Report{".env.example", true, {"A", "B", "C"}, 3},
         "There's no .env file, but .env.example lists 3 settings."},
        {"one listed setting", {{".env.example", "ONLY=\n"}}, {}, EnvCheck::Report{".env.example", true, {"ONLY"}, 1},
         "There's no .env file, but .env.example lists 1 setting."},
        // The sentence counts what the example lists, not what is missing.
        {"the environment sets some, still no file", {{".env.example", abc}}, {{"A", "v"}},
         EnvCheck::Report{".env.example", true, {"B", "C"}, 3},
         "There's no .env file, but .env.example lists 3 settings."},
        {"sample before template", {{".env.sample", "S=\n"}, {".env.template", "T=\n"}, {".env", "X=1\n"}}, {},
         EnvCheck::Report{".env.sample", false, {"S"}, 1}, ".env is missing S, listed in .env.sample."},
        {"dist as the last example", {{".env.dist", "D=\n"}, {".env", "X=1\n"}}, {},
         EnvCheck::Report{".env.dist", false, {"D"}, 1}, ".env is missing D, listed in .env.dist."},
        {"set only in the last settings file", {{".env.example", "A=\nB=\n"}, {".env.development.local", "A=1\n"}},
         {}, EnvCheck::Report{".env.example", false, {"B"}, 2}, ".env is missing B, listed in .env.example."},
        {"an empty variable of the environment counts", {{".env.example", "A=\nB=\n"}, {".env.local", "B=2"}},
         {{"A", ""}}, std::nullopt, {}},
        {"repeats listed once in order", {{".env.example", "Z=\nA=\nZ=\n"}, {".env", "X=1"}}, {},
         EnvCheck::Report{".env.example", false, {"Z", "A"}, 2}, ".env is missing Z, A, listed in .env.example."},
        {"three missing, no remainder", {{".env.example", "A=\nB=\nC=\n"}, {".env", ""}}, {},
         EnvCheck::Report{".env.example", false, {"A", "B", "C"}, 3}, ".env is missing A, B, C, listed in .env.example."},
        {"four missing", {{".env.example", "A=\nB=\nC=\nD=\n"}, {".env", ""}}, {},
         EnvCheck::Report{".env.example", false, {"A", "B", "C", "D"}, 4},
         ".env is missing A, B, C and 1 more, listed in .env.example."},
        {"five missing", {{".env.example", "A=\nB=\nC=\nD=\nE=\n"}, {".env", ""}}, {},
         EnvCheck::Report{".env.example", false, {"A", "B", "C", "D", "E"}, 5},
         ".env is missing A, B, C and 2 more, listed in .env.example."},
        {"a settings file that is not UTF-8 counts as none", {{".env.example", "A=\n"}, {".env", "A=\xff\xfe\n"}}, {},
         EnvCheck::Report{".env.example", true, {"A"}, 1}, "There's no .env file, but .env.example lists 1 setting."},
        {"an example that is not UTF-8", {{".env.example", "A=\xff\n"}}, {}, std::nullopt, {}},
        {"an example without names", {{".env.example", "# nothing\n"}}, {}, std::nullopt, {}},
        {"no example", {{".env", "A=1\n"}}, {}, std::nullopt, {}},
        {"everything set", {{".env.example", abc}, {".env", "A=1\nB=2\nC=3\n"}}, {}, std::nullopt, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Rows share one folder, so it is emptied first. Otherwise the .env of the first row would
        // still be there for the second, which expects noEnvFile to be true.
        QDir(project()).removeRecursively();
        QDir().mkpath(project());
        for (const auto &[name, text] : row.files)
            write(name, text);
        const auto report = EnvCheck::check(project(), row.environment);
        EXPECT_EQ(report, row.report);
        // Both sides must hold a value before they are dereferenced. If just one does, the
        // comparison above has already failed the row.
        if (report && row.report) {
            EXPECT_EQ(report->message(), row.message);
        }
    }
}

TEST_F(EnvCheckTest, ExpandsTheHomeAndReadsNoPipe)
{
    write(".env.example", "KEY=\n");
    // A pipe where a settings file is expected would never answer; it counts
    // as a file that cannot be read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(project() + "/.env").constData(), 0600), 0);
    // The files were written through project(), but the check gets "~/project". It finds KEY only
    // if the tilde expands to the sandbox's own folder.
    const auto report = EnvCheck::check("~/project", {});
    ASSERT_TRUE(report);
    // The name .env exists in the folder, yet it is reported as no settings file because it is not
    // a regular one.
    EXPECT_TRUE(report->noEnvFile);
    EXPECT_EQ(report->missing, QStringList{"KEY"});
}

// The report goes into prompts handed to AI tools: no value of any file may
// be in it, in any field or in its sentence.
TEST_F(EnvCheckTest, NoValueTextReachesTheReport)
{
    // Holds the values written to both files below; the value from the environment is added in the
    // loop.
    const QStringList secrets = {"sk-live-0123456789", "hunter2-password", "postgres://admin:pw@db/prod",
                                 "quoted-secret", "exported-token"};
    // The first three names have values here, but a value in the example does not set anything:
    // they are still expected as missing.
    write(".env.example", "OPENAI_API_KEY=sk-live-0123456789\nDB_URL=postgres://admin:pw@db/prod\n"
                          "PASSWORD=hunter2-password\nTOKEN=\nQUOTED=\nSECOND=\n");
    // Sets TOKEN and SECOND, one quoted and one exported, so these values are read during the
    // check and could leak from there too.
    write(".env", "TOKEN='quoted-secret'\nexport SECOND=\"exported-token\"\n");
    const auto report = EnvCheck::check(project(), {{"UNRELATED", "env-value-secret"}});
    ASSERT_TRUE(report);
    // Six names are listed and two are set, which leaves four, in the order of the example.
    EXPECT_EQ(report->missing, (QStringList{"OPENAI_API_KEY", "DB_URL", "PASSWORD", "QUOTED"}));
    // Collects the texts a report carries, the names, the example's file name and the sentence, so
    // that one loop can search them.
    QStringList said = report->missing;
    said << report->example << report->message();
    for (const QString &secret : secrets + QStringList{"env-value-secret"}) {
        for (const QString &text : said)
            EXPECT_FALSE(text.contains(secret)) << secret.toStdString() << " in " << text.toStdString();
    }
    // Four are missing, so three are named and the rest becomes "1 more".
    EXPECT_EQ(report->message(), ".env is missing OPENAI_API_KEY, DB_URL, PASSWORD and 1 more, listed in .env.example.");
}

}
