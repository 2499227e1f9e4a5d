#include "AppInfoSource.h"

#include "support/FakeApps.h"
#include "support/Sandbox.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The desktop's own list, asked through GIO in a separate process for each
// question, over desktop entries and a default choice the test wrote.
class AppInfoSourceTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        apps = std::make_unique<FakeApps>(path(QStringLiteral("apps")));
        // The machine's content types, without its applications.
        QFile::link(QStringLiteral("/usr/share/mime"), apps->dataFolder() + QStringLiteral("/mime"));
    }
    void TearDown() override
    {
        apps.reset();
        Sandbox::TearDown();
    }

    // The lister's lines; fails the test when it did not answer in time.
    QStringList ask(const QString &question, const QString &about)
    {
        QProcess lister;
        lister.start(QStringLiteral(IMLET_BUILD_BIN_DIR "/app-info-lister"), {question, about});
        const bool answered = lister.waitForFinished(20000);
        EXPECT_TRUE(answered) << "the lister did not answer about " << about.toStdString();
        if (!answered) {
            lister.kill();
            lister.waitForFinished();
        }
        EXPECT_EQ(lister.exitCode(), 0) << lister.readAllStandardError().toStdString();
        return QString::fromUtf8(lister.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    std::unique_ptr<FakeApps> apps;
};

TEST_F(AppInfoSourceTest, ListsTheEntriesForATypeWithTheChosenDefault)
{
    const QString editor = apps->addEntry(QStringLiteral("editor.desktop"), QStringLiteral("Editor"),
                                          QStringLiteral("/bin/true %F"),
                                          {QStringLiteral("MimeType=text/markdown;"), QStringLiteral("Icon=accessories-text-editor")});
    const QString writer = apps->addEntry(QStringLiteral("writer.desktop"), QStringLiteral("Writer"),
                                          QStringLiteral("/bin/true %U"),
                                          {QStringLiteral("MimeType=text/markdown;text/plain;"),
                                           QStringLiteral("Icon=") + path(QStringLiteral("writer.png"))});
    apps->addEntry(QStringLiteral("hidden.desktop"), QStringLiteral("Hidden"), QStringLiteral("/bin/true %F"),
                   {QStringLiteral("MimeType=text/markdown;"), QStringLiteral("Hidden=true")});
    apps->addEntry(QStringLiteral("missing.desktop"), QStringLiteral("Missing"),
                   QStringLiteral("/no/such/program %F"), {QStringLiteral("MimeType=text/markdown;")});
    writeFile(QStringLiteral(".config/mimeapps.list"), "[Default Applications]\ntext/markdown=writer.desktop;\n");
    // The index of types to entries that installing a package brings up to date.
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/update-desktop-database"),
                                {apps->dataFolder() + QStringLiteral("/applications")}),
              0);

    const QStringList lines = ask(QStringLiteral("type"), QStringLiteral("text/markdown"));
    const QString editorLine = editor + "\tEditor\taccessories-text-editor";
    const QString writerLine = writer + "\tWriter\t" + path(QStringLiteral("writer.png"));
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.begin() + 2), (QSet<QString>{editorLine, writerLine}));
    EXPECT_EQ(lines[2], QStringLiteral("default"));
    EXPECT_EQ(lines[3], writerLine);

    EXPECT_EQ(ask(QStringLiteral("type"), QStringLiteral("x-scheme-handler/gopher")), QStringList{});
}

TEST_F(AppInfoSourceTest, GuessesAFilesTypeWithoutBlockingOnAFifo)
{
    writeFile(QStringLiteral("notes.md"), "# Notes\n");
    writeFile(QStringLiteral("script"), "#!/bin/bash\necho hello\n");
    const QString fifo = path(QStringLiteral("pipe.md"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    EXPECT_EQ(ask(QStringLiteral("file"), path(QStringLiteral("notes.md"))), QStringList{"text/markdown"});
    // Without a telling name, the first bytes decide.
    EXPECT_EQ(ask(QStringLiteral("file"), path(QStringLiteral("script"))), QStringList{"application/x-shellscript"});
    // A FIFO is named, never read: reading would wait for a writer forever.
    EXPECT_EQ(ask(QStringLiteral("file"), fifo), QStringList{"text/markdown"});
}

}
