/*
 * Tests the sheet where a user pastes an invite: submitting it, showing why it was refused, and
 * closing once it is good. A short link has to be looked up at the invite service, which is
 * replaced by a shelf that holds the callback, so the checking state lasts until the test answers.
 * A full invite goes through without that answer. The sheet works through the fixture's center,
 * which it must get after the center is started and let go of before it is torn down.
 */
#include "AddTeammateSheetState.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "WebInviteShelf.h"

#include "support/NetworkFixture.h"
#include "support/RecordingClipboard.h"
#include "support/WaitFor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The invite service, answering only when the test says so.
class HeldShelf : public InviteShelf
{
public:
    // Storing fails at once, as these tests look invites up and don't publish them.
    void put(const QString &, const QString &, const QString &, std::function<void(bool)> done) override
    {
        done(false);
    }
    // Notes the id and keeps the callback without calling it, which leaves the sheet checking.
    // Just the latest callback is held, so a test must answer one lookup before it causes the
    // next.
    void box(const QString &id, std::function<void(InviteShelfFetch)> done) override
    {
        asked << id;
        pending = std::move(done);
    }
    void revoke(const QString &, const QString &) override {}

    QStringList asked;
    std::function<void(InviteShelfFetch)> pending;
};

const QString shortLinkID = QStringLiteral("AbCdEf0123");

} // namespace

class AddTeammateSheetStateTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // The center is made with this shelf, so a lookup started from the sheet ends up in box
        // above. The sheet can be connected only once the center exists.
        startCenter("", &shelf);
        sheet.setCenter(center.get());
    }
    void TearDown() override
    {
        // The sheet is a member and outlives the center, which the fixture takes down. Clearing
        // the pointer first keeps the sheet from holding one to a center that is gone.
        sheet.setCenter(nullptr);
        NetworkFixture::TearDown();
    }
    QString shortLink() const
    {
        // The host is taken from the same defaults the program uses, so the link is recognised
        // whatever host is set there. The shelf is asked with the part after /i/ alone, without
        // what follows the hash sign.
        return QStringLiteral("https://") + WebInviteShelf::linkHost(Defaults::shared()) + QStringLiteral("/i/")
            + shortLinkID + QStringLiteral("#AAAAAAAAAAAAAAAAAAAAAA");
    }

    HeldShelf shelf;
    AddTeammateSheetState sheet;
};

TEST_F(AddTeammateSheetStateTest, ReturnInAnEmptyFieldStillAsksAndShowsWhyNot)
{
    QSignalSpy done(&sheet, &AddTeammateSheetState::done);
    EXPECT_FALSE(sheet.canContinue());
    // Return reaches submit even while Continue is disabled. The user then gets an explanation
    // instead of silence, the sheet stays open and no check is begun.
    sheet.submit();
    EXPECT_EQ(sheet.problem(), QStringLiteral("That doesn't look like an Imlet invite. Ask them to copy it again."));
    EXPECT_FALSE(sheet.checking());
    EXPECT_EQ(done.size(), 0);
}

TEST_F(AddTeammateSheetStateTest, ContinueIsOfferedOnlyForTextBesidesBlanks)
{
    struct Row {
        const char *catches;
        QString text;
        bool offered;
    };
    const Row rows[] = {
        {"empty", "", false},
        {"spaces", "   ", false},
        {"tabs and new lines", "\t\n \r\n", false},
        {"anything else, even not an invite", " x ", true},
    };
    for (const Row &row : rows) {
        sheet.setText(row.text);
        EXPECT_EQ(sheet.canContinue(), row.offered) << row.catches;
    }
}

TEST_F(AddTeammateSheetStateTest, ASecondReturnWhileCheckingDoesNothingAndTheTextStaysAsTyped)
{
    // The link stands in the middle of a longer message, as when a whole chat message is pasted.
    // It must be found there and the text left as it was.
    const QString message = QStringLiteral("Hi! Join me here: ") + shortLink() + QStringLiteral("\nSee you");
    sheet.setText(message);
    sheet.submit();
    ASSERT_TRUE(sheet.checking());
    EXPECT_FALSE(sheet.canContinue());
    // Were this not ignored, the shelf would be asked twice, and its first callback would be
    // replaced by the second.
    sheet.submit();
    EXPECT_EQ(shelf.asked, QStringList{shortLinkID}) << "the link was found inside the whole message, once";

    InviteShelfFetch gone;
    gone.outcome = InviteShelfFetch::Outcome::gone;
    shelf.pending(gone);
    EXPECT_FALSE(sheet.checking());
    EXPECT_TRUE(sheet.canContinue());
    EXPECT_FALSE(sheet.problem().isEmpty());
    EXPECT_EQ(sheet.text(), message) << "the text is kept for another try";

    // A new try keeps the old problem shown until its own answer.
    const QString before = sheet.problem();
    sheet.submit();
    EXPECT_EQ(sheet.problem(), before);
    // Left at its default outcome, which must lead to another message than an invite that is gone.
    InviteShelfFetch offline;
    shelf.pending(offline);
    EXPECT_NE(sheet.problem(), before);
}

TEST_F(AddTeammateSheetStateTest, AGoodInviteClosesTheSheetAndTheCenterShowsIt)
{
    // A second identity with its own folder and with keys held in memory, apart from the one the
    // center uses. An invite has to come from someone else to be worth accepting.
    ProfileStore ann(Defaults::shared(), path(QStringLiteral("ann/Profile")), std::make_shared<MemoryIdentityKeyStorage>());
    ASSERT_TRUE(ann.loadKeys());
    ConnectionStore annStore(ConnectionStore::Profile::of(ann), path(QStringLiteral("ann")));
    const QString invite = annStore.makeInvite(std::nullopt, {}).link();

    QSignalSpy done(&sheet, &AddTeammateSheetState::done);
    // Blanks around the invite, as copying often adds them, must not spoil it.
    sheet.setText(QStringLiteral("  ") + invite + QStringLiteral("\n"));
    sheet.submit();
    // Success comes through the done signal and may take some turns of the event loop. The prompt
    // is checked after it, so the center already holds the invite when the sheet closes.
    ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }));
    EXPECT_TRUE(center->hasPrompt());
    EXPECT_TRUE(sheet.problem().isEmpty());
}

TEST_F(AddTeammateSheetStateTest, PasteTakesTheClipboardsTextOrEmptiesTheField)
{
    RecordingClipboard clipboard;
    sheet.setText(QStringLiteral("old"));
    // Filling the list directly stands for a copy made in another program, as paste takes its text
    // from there.
    clipboard.copied << QStringLiteral("imlet-invite:1:abc");
    sheet.paste();
    EXPECT_EQ(sheet.text(), QStringLiteral("imlet-invite:1:abc"));
    // With nothing on the clipboard, paste empties the field and doesn't keep the old text.
    clipboard.copied.clear();
    sheet.paste();
    EXPECT_EQ(sheet.text(), QString());
}
