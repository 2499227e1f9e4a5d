/*
 * Tests the pill that shows an address, copies it and offers a menu with copying and sending.
 * After a copy it shows "Copied" for a set time, and its scheduler is replaced by one that keeps
 * each delay and callback, so a test decides when the time is up. The clipboard and the opener are
 * recorded too, which lets the tests see what would be copied or opened without touching the
 * desktop.
 */
#include "AddressPillState.h"

#include "support/RecordingClipboard.h"
#include "support/RecordingOpener.h"

#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A pill whose "Copied" ends only when the test says its time is up.
class AddressPillStateTest : public ::testing::Test
{
protected:
    AddressPillStateTest()
    {
        pill.setTitle(QStringLiteral("example.com/…"));
        pill.setSystemImage(QStringLiteral("link"));
        pill.setCopyText(QStringLiteral("https://example.com/docs"));
        pill.setCopyMenuTitle(QStringLiteral("Copy Link"));
        // Delays and callbacks are stored at the same index, one pair for each copy. Nothing is
        // called from here, so no test has to wait in real time.
        pill.setScheduler([this](std::chrono::milliseconds delay, std::function<void()> then) {
            delays.push_back(delay);
            pending.push_back(std::move(then));
        });
    }
    // Runs one stored end by its index, in whatever order a test likes. The entry stays in the
    // list, and an index that was never scheduled throws.
    void timeUp(size_t which) { pending.at(which)(); }

    RecordingClipboard clipboard;
    RecordingOpener opener;
    AddressPillState pill;
    std::vector<std::chrono::milliseconds> delays;
    std::vector<std::function<void()>> pending;
};

TEST_F(AddressPillStateTest, CopyShowsCopiedUntilItsTimeIsUp)
{
    QSignalSpy shown(&pill, &AddressPillState::copiedChanged);
    pill.copy();
    EXPECT_EQ(clipboard.copied, QStringList{QStringLiteral("https://example.com/docs")});
    EXPECT_TRUE(pill.copied());
    EXPECT_EQ(pill.shownTitle(), QStringLiteral("Copied"));
    EXPECT_EQ(pill.shownSymbol(), QStringLiteral("checkmark"));
    // Comparing the whole list checks two things: a copy schedules exactly one end, and it uses
    // the pill's own constant.
    ASSERT_EQ(delays, std::vector<std::chrono::milliseconds>{AddressPillState::copiedFor});
    EXPECT_EQ(AddressPillState::copiedFor, std::chrono::milliseconds(1300));

    timeUp(0);
    EXPECT_FALSE(pill.copied());
    EXPECT_EQ(pill.shownTitle(), QStringLiteral("example.com/…"));
    EXPECT_EQ(pill.shownSymbol(), QStringLiteral("link"));
    // One signal when "Copied" appears and one when it goes.
    EXPECT_EQ(shown.count(), 2);
}

TEST_F(AddressPillStateTest, ASecondCopyDoesNotPutOffTheFirstOnesEnd)
{
    pill.copy();
    pill.copy();
    EXPECT_EQ(clipboard.copied.size(), 2);
    ASSERT_EQ(pending.size(), 2u);
    timeUp(0);
    EXPECT_FALSE(pill.copied());
    // The second copy's end finds nothing left to clear.
    timeUp(1);
    EXPECT_FALSE(pill.copied());
}

TEST_F(AddressPillStateTest, AnEndAfterThePillIsGoneIsHarmless)
{
    // Made on the heap so that it can be deleted while its end is still outstanding, as when a
    // view closes within the 1.3 s.
    auto *gone = new AddressPillState;
    std::function<void()> later;
    gone->setScheduler([&](std::chrono::milliseconds, std::function<void()> then) { later = std::move(then); });
    gone->copy();
    delete gone;
    // The callback must notice that its pill is gone. There is no value left to check, so the test
    // passes by getting through this call.
    later();
}

TEST_F(AddressPillStateTest, TheMenuOffersSendLinkOnlyWithALink)
{
    const auto titles = [&] {
        QStringList list;
        for (const QVariant &item : pill.menuItems())
            list << item.toMap().value(QStringLiteral("title")).toString();
        return list;
    };
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Copy Link")});
    // An action can be triggered even when the menu doesn't offer it. Without a shared link it
    // must open nothing.
    pill.trigger(QStringLiteral("share"));
    EXPECT_TRUE(opener.opened.isEmpty());

    // The ampersand matters: put into a mail address unescaped, it would end the body after "a=1".
    // The last check decodes the body and expects the whole link back.
    pill.setSharedItem(QStringLiteral("https://example.com/docs?a=1&b=2"));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Copy Link"), QStringLiteral("Send Link…")}));

    // The action names are read from the menu itself, so this proves that each entry leads to what
    // its title says.
    pill.trigger(pill.menuItems().at(0).toMap().value(QStringLiteral("action")).toString());
    EXPECT_EQ(clipboard.copied, QStringList{QStringLiteral("https://example.com/docs")});
    EXPECT_TRUE(pill.copied());

    pill.trigger(pill.menuItems().at(1).toMap().value(QStringLiteral("action")).toString());
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first().scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(QUrlQuery(opener.opened.first()).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("https://example.com/docs?a=1&b=2"));
}

}
