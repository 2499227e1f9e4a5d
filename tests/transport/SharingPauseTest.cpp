/*
 * Checks how a feed item's properties become a pause message and how SharingPause stores, reloads
 * and announces it. Three states run through all the tests: no value means sharing runs, an empty
 * text means a pause without words, and other text is a pause with the maker's words. The feed
 * tests call a static function on plain maps, while the others go through the settings file, with
 * launch() playing the next start of the program. An empty text must never be taken for a missing
 * one, in memory, in the file or after a restart.
 */
#include "Defaults.h"
#include "SharingPause.h"

#include "support/Sandbox.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Quotes the message in failure output, so an empty pause prints as "" and cannot be mistaken for
// running.
std::string shown(const std::optional<QString> &message)
{
    return message ? "\"" + message->toStdString() + "\"" : std::string("(running)");
}

const QString kOwnKey = QStringLiteral("imlet:sharingPaused");
const QString kPlainKey = QStringLiteral("sharingPaused");

}

// What a loaded feed's first item says about sharing.
TEST(SharingPauseFeed, ReadsTheMessageFromAFeedItem)
{
    const QString twoHundred = QString(200, QLatin1Char('x'));
    // An accent written as its own mark and an emoji with a skin tone are one
    // character each to a reader, two and four to QString.
    const QString accentAtTheCut = QString(139, QLatin1Char('a')) + QStringLiteral("e\u0301zzz");
    // In both strings the 140th character begins after 139 letters. The accented e takes two
    // QString units, so the cut falls at 139 + 2 = 141; the emoji takes four, so it falls at 139 +
    // 4 = 143. A plain left(140) would split either one.
    const QString emojiAtTheCut = QString(139, QLatin1Char('a')) + QStringLiteral("\U0001F44D\U0001F3FDzzz");
    // Trimming comes before cutting: two spaces and 200 letters still give 140 letters. QVariant
    // would readily turn a number, a flag or bytes into a string, so the rows with such values
    // show that the type itself is checked.
    struct Row {
        const char *name;
        QVariantMap properties;
        std::optional<QString> expected;
    } rows[] = {
        {"the word paused amid spaces and a line break pauses without words",
         {{kPlainKey, QStringLiteral("   paused\n")}}, QString()},
        {"a blank value pauses without words", {{kOwnKey, QStringLiteral(" \t\n")}}, QString()},
        {"only the exact word is the bare pause", {{kPlainKey, QStringLiteral("Paused")}}, QStringLiteral("Paused")},
        {"a sentence is trimmed at both ends, its inner line break kept",
         {{kPlainKey, QStringLiteral("\n Back at five.\nSorry. \n")}}, QStringLiteral("Back at five.\nSorry.")},
        {"200 characters are cut to the first 140", {{kPlainKey, QStringLiteral("  ") + twoHundred}},
         QString(140, QLatin1Char('x'))},
        {"a cut keeps an accent with its letter", {{kPlainKey, accentAtTheCut}}, accentAtTheCut.left(141)},
        {"a cut keeps an emoji whole", {{kPlainKey, emojiAtTheCut}}, emojiAtTheCut.left(143)},
        {"the app's own key wins over the plain one",
         {{kOwnKey, QStringLiteral("Ours")}, {kPlainKey, QStringLiteral("Theirs")}}, QStringLiteral("Ours")},
        {"an own key that is not a text leaves the plain one",
         {{kOwnKey, 1}, {kPlainKey, QStringLiteral("Theirs")}}, QStringLiteral("Theirs")},
        {"bytes are not a text", {{kOwnKey, QByteArray("paused")}}, std::nullopt},
        {"a flag is not a text", {{kPlainKey, true}}, std::nullopt},
        {"a list of texts is not a text", {{kPlainKey, QStringList{QStringLiteral("paused")}}}, std::nullopt},
        {"an item without the keys lets sharing run", {{QStringLiteral("title"), QStringLiteral("1.4")}},
         std::nullopt},
        {"no item lets sharing run", {}, std::nullopt},
    };
    for (const Row &row : rows) {
        const std::optional<QString> message = SharingPause::messageFromFeedItem(row.properties);
        EXPECT_EQ(message, row.expected) << row.name << ": " << shown(message);
    }
}

class SharingPauseTest : public Sandbox
{
protected:
    // The next start of the program: what is stored is read afresh from the
    // settings file.
    std::unique_ptr<SharingPause> launch()
    {
        // Syncing first writes out pending changes, so a message set just before is in the file
        // when the settings are reloaded.
        Defaults::shared().sync();
        Defaults::reload();
        return std::make_unique<SharingPause>(Defaults::shared());
    }
    // The settings file as a previous run, or the user, left it.
    void storeFile(const QByteArray &content)
    {
        // Truncating drops everything an earlier row left behind. The file is closed when this
        // helper returns, so the content is on disk before launch() reads it.
        QFile file(Defaults::shared().filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // Syncs before reading, because a changed setting may still be only in memory.
    QByteArray fileText()
    {
        Defaults::shared().sync();
        return readFile(Defaults::shared().filePath());
    }
};

TEST_F(SharingPauseTest, StartsFromWhatTheSettingsFileHolds)
{
    // In Qt's INI format an unquoted comma separates list entries, so the same words are one text
    // in quotes and a list of two without them. @Invalid() is the notation for a variant that
    // holds nothing.
    struct Row {
        const char *name;
        QByteArray file;
        std::optional<QString> message;
    } rows[] = {
        {"an empty text starts paused without words", "[General]\nsharingPaused=\n", QString()},
        {"a quoted text with a comma starts paused with it", "[General]\nsharingPaused=\"Back at 5, promise\"\n",
         QStringLiteral("Back at 5, promise")},
        {"no key starts running", "[General]\nprofile.name=Ann\n", std::nullopt},
        {"a list is not a text and starts running", "[General]\nsharingPaused=Back at 5, promise\n", std::nullopt},
        {"an invalid value starts running", "[General]\nsharingPaused=@Invalid()\n", std::nullopt},
    };
    for (const Row &row : rows) {
        storeFile(row.file);
        const auto pause = launch();
        EXPECT_EQ(pause->message(), row.message) << row.name << ": " << shown(pause->message());
        EXPECT_EQ(pause->isPaused(), row.message.has_value()) << row.name;
    }
}

TEST_F(SharingPauseTest, AStoredEmptyTextShowsTheReassuranceAlone)
{
    storeFile("[General]\nsharingPaused=\n");
    const auto pause = launch();
    ASSERT_TRUE(pause->isPaused());
    EXPECT_EQ(pause->bannerText(), SharingPause::reassurance());
    // Reads by property name, as a binding in the interface would. An undeclared name would yield
    // an empty text and false, so both checks also prove that the properties exist.
    EXPECT_EQ(pause->property("bannerText").toString(), SharingPause::reassurance());
    EXPECT_TRUE(pause->property("isPaused").toBool());
}

// What a feed item pauses with outlives a restart exactly, and the banner
// puts the maker's words before the reassurance.
TEST_F(SharingPauseTest, AFeedPauseSurvivesARestart)
{
    const QString longText = QString(200, QLatin1Char('y'));
    // The banner is the message, one space and the reassurance; the bare word gives no leading
    // space. The text @Invalid() must come back as text, although the same characters written raw
    // in the file mean no value.
    struct Row {
        const char *name;
        QString value;
        QString message;
        QString banner;
    } rows[] = {
        {"the bare word", QStringLiteral(" paused\n"), QString(), SharingPause::reassurance()},
        {"a long text, cut before it is stored", longText, longText.left(140),
         longText.left(140) + QLatin1Char(' ') + SharingPause::reassurance()},
        {"a text with a comma and a line break", QStringLiteral("Back at 5,\nreally"), QStringLiteral("Back at 5,\nreally"),
         QStringLiteral("Back at 5,\nreally ") + SharingPause::reassurance()},
        {"a text that starts like a stored variant", QStringLiteral("@Invalid()"), QStringLiteral("@Invalid()"),
         QStringLiteral("@Invalid() ") + SharingPause::reassurance()},
    };
    for (const Row &row : rows) {
        {
            // The inner scope destroys this instance before the next launch, so the second one can
            // know the message only from the settings.
            auto running = launch();
            running->setMessage(SharingPause::messageFromFeedItem({{kOwnKey, row.value}}));
            ASSERT_TRUE(running->isPaused()) << row.name;
        }
        const auto pause = launch();
        ASSERT_TRUE(pause->isPaused()) << row.name;
        EXPECT_EQ(*pause->message(), row.message) << row.name;
        EXPECT_EQ(pause->bannerText(), row.banner) << row.name;
        // Clears the stored pause, so the next row starts from running and its own message is a
        // real change.
        pause->setMessage(std::nullopt);
    }
}

TEST_F(SharingPauseTest, PublishesAndWritesOnlyAChange)
{
    auto pause = launch();
    // Both spies are attached after launch(), which reloads the settings, so they watch the
    // objects in use and count nothing from the start itself.
    QSignalSpy published(pause.get(), &SharingPause::messageChanged);
    QSignalSpy written(&Defaults::shared(), &Defaults::valueChanged);

    pause->setMessage(std::nullopt);
    EXPECT_EQ(published.count(), 0) << "running stays running";
    EXPECT_EQ(written.count(), 0);

    pause->setMessage(QStringLiteral("Back soon"));
    // The second, equal call must neither signal nor write, so both counts stay at 1.
    pause->setMessage(QStringLiteral("Back soon"));
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(written.count(), 1);
    EXPECT_TRUE(fileText().contains("sharingPaused=Back soon"));

    // An empty message is a pause of its own, not the same as running.
    pause->setMessage(QString());
    pause->setMessage(QString());
    EXPECT_EQ(published.count(), 2);
    EXPECT_EQ(written.count(), 2);
    EXPECT_TRUE(pause->isPaused());
    // The line break belongs to the match: it proves that the value is empty, where
    // "sharingPaused=" alone would also fit a line with words after it.
    EXPECT_TRUE(fileText().contains("sharingPaused=\n"));

    pause->setMessage(std::nullopt);
    pause->setMessage(std::nullopt);
    EXPECT_EQ(published.count(), 3);
    EXPECT_EQ(written.count(), 3);
    // Running is stored by removing the key. A key left with an empty value would start the next
    // run paused.
    EXPECT_FALSE(fileText().contains("sharingPaused"));
    EXPECT_FALSE(launch()->isPaused());
}

// A listener that reads the pause when told of a change sees the new state.
TEST_F(SharingPauseTest, ListenersSeeTheNewMessage)
{
    auto pause = launch();
    std::optional<QString> seen;
    QString banner;
    // The slot reads the pause while the signal is being sent, so the new message has to be in
    // place before that. It runs within setMessage(), which is why the checks need no waiting; had
    // no signal come, seen would still be empty and fail.
    QObject::connect(pause.get(), &SharingPause::messageChanged, [&] {
        seen = pause->message();
        banner = pause->bannerText();
    });
    pause->setMessage(QStringLiteral("Moving servers."));
    EXPECT_EQ(seen, QStringLiteral("Moving servers."));
    EXPECT_EQ(banner, QStringLiteral("Moving servers. ") + SharingPause::reassurance());
}
