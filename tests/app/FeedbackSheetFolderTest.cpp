#include "FeedbackSheetFolder.h"

#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

// Where the sheet's page pictures wait: a folder nobody else can enter, and
// gone, with what it holds, when the sheet closes.
class FeedbackSheetFolderTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // The system's temporary folder, as every user shares it.
        tmp = path(QStringLiteral("tmp"));
        QDir().mkpath(tmp);
        ::chmod(QFile::encodeName(tmp).constData(), 01777);
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp));
    }
    void TearDown() override
    {
        qputenv("TMPDIR", savedTmp);
        Sandbox::TearDown();
    }

    QString runtime() const { return qEnvironmentVariable("XDG_RUNTIME_DIR"); }

    QString tmp;
    QByteArray savedTmp;
};

TEST_F(FeedbackSheetFolderTest, TheFolderIsPrivateAndGoesWithWhatItHolds)
{
    const struct {
        const char *name;
        // Given the runtime folder.
        std::function<void(const QByteArray &)> prepare;
        // Where the folder must be: in the runtime folder, or in a private
        // folder of its own in the temporary folder.
        bool inRuntime;
    } rows[] = {
        {"runtime folder", [](const QByteArray &) {}, true},
        {"left over from an earlier sheet",
         [](const QByteArray &runtime) { ::mkdir((runtime + "/ImletFeedback").constData(), 0700); }, true},
        {"no XDG_RUNTIME_DIR", [](const QByteArray &) { qunsetenv("XDG_RUNTIME_DIR"); }, false},
        {"runtime folder others may enter", [](const QByteArray &runtime) { ::chmod(runtime.constData(), 0755); },
         false},
        {"a file in the folder's place",
         [](const QByteArray &runtime) {
             QFile file(QFile::decodeName(runtime + "/ImletFeedback"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        row.prepare(savedRuntime);
        QString made;
        {
            FeedbackSheetFolder folder;
            made = folder.path();
            ASSERT_FALSE(made.isEmpty());
            EXPECT_EQ(QFileInfo(made).fileName(), QStringLiteral("ImletFeedback"));
            EXPECT_FALSE(QFileInfo(made).isSymLink());
            EXPECT_EQ(modeOf(made) & 0777, 0700u);
            if (row.inRuntime) {
                EXPECT_EQ(made, runtime() + QStringLiteral("/ImletFeedback"));
            } else {
                const QString parent = QFileInfo(made).absolutePath();
                EXPECT_EQ(QFileInfo(parent).absolutePath(), tmp) << made.toStdString();
                EXPECT_EQ(modeOf(parent) & 0777, 0700u) << "nobody else may even look in";
            }
            QFile picture(made + QStringLiteral("/A.png"));
            ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
            picture.write("png");
        }
        EXPECT_FALSE(QFileInfo::exists(made));
        if (!row.inRuntime)
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(made).absolutePath())) << "its private parent goes too";
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        QFile::remove(runtime() + QStringLiteral("/ImletFeedback"));
        ::chmod(QFile::encodeName(runtime()).constData(), 0700);
    }
    EXPECT_TRUE(QDir(tmp).isEmpty()) << "nothing is left in the shared folder";
}

// A link at the folder's place leads elsewhere: nothing is written there,
// and removing the folder never empties what it leads to.
TEST_F(FeedbackSheetFolderTest, ALinkAtTheFoldersPlaceIsNotFollowed)
{
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    writeFile(QStringLiteral("elsewhere/keep.txt"), "mine");
    const QString place = runtime() + QStringLiteral("/ImletFeedback");
    ASSERT_TRUE(QFile::link(elsewhere, place));
    {
        FeedbackSheetFolder folder;
        ASSERT_FALSE(folder.path().isEmpty());
        EXPECT_NE(folder.path(), place);
        EXPECT_FALSE(folder.path().startsWith(elsewhere));
        EXPECT_FALSE(QFileInfo(folder.path()).isSymLink());
    }
    EXPECT_TRUE(QFileInfo(place).isSymLink()) << "the link is left as it was";
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"keep.txt"});

    // The folder made, then swapped for a link while the sheet is open.
    QFile::remove(place);
    {
        FeedbackSheetFolder folder;
        ASSERT_EQ(folder.path(), place);
        ASSERT_TRUE(QDir(place).removeRecursively());
        ASSERT_TRUE(QFile::link(elsewhere, place));
    }
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/keep.txt")));
}
