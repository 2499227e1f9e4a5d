/*
 * Runs the invite card over a real sharing file, center and web shelf, with stubs where it would
 * reach the invite service, the clipboard or other apps. A test fills document, then calls open(),
 * which writes the file, starts the center and builds the sheet and the card in that order.
 * Copying and sending finish later, so the tests wait for the recorded result before they compare.
 * Tests with several rows drop the card, the sheet and the center after each row and open again.
 */
#include "InviteCardModel.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "InviteCardSending.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "ShareSheetModel.h"
#include "SharingCenter.h"
#include "SharingFile.h"
#include "SharingPause.h"
#include "UuidText.h"
#include "WebInviteShelf.h"

#include "support/FakeAppInfoSource.h"
#include "support/ManualClock.h"
#include "support/RecordingClipboard.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/SharingDocumentFixture.h"
#include "support/StartedStore.h"
#include "support/StubInviteService.h"
#include "support/WaitFor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QString onesKey = QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=");
const QString storedLink = QStringLiteral("https://invites.test/i/Ab3_x-Z9#k=Qr~s.t");

// The invite service as far as the card reaches it: it keeps every box it
// is sent and says so, and withdraws any.
StubInviteService::Answer keepsEveryBox(const StubInviteService::Request &request)
{
    // Storing a box is a POST and gets 201; withdrawing one is a DELETE and gets 204. Neither
    // answer has a body.
    return {request.method == "POST" ? 201 : 204, {}};
}

// An oracle for the addresses, independent of Qt's encoder: every UTF-8
// byte but letters, digits and "-._~" as upper-case %XX.
QString encoded(const QString &text)
{
    // For example "ë" is the two bytes C3 AB in UTF-8 and becomes %C3%AB, a space becomes %20 and
    // an apostrophe %27.
    QString out;
    for (const char c : text.toUtf8()) {
        // std::isalnum is undefined for negative values, and a plain char may be negative for
        // bytes above 127, such as both bytes of "ë".
        const auto byte = static_cast<unsigned char>(c);
        // The other branch pads to two digits with a zero, so a line break, byte 10, becomes %0A
        // and not %A.
        if (std::isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~')
            out += QLatin1Char(c);
        else
            out += QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// My center with a real sharing file and a real web shelf over the stub
// service, one imlet, and the sheet and card models over them.
class InviteCardModelTest : public SharingDocumentFixture
{
protected:
    void SetUp() override
    {
        SharingDocumentFixture::SetUp();
        // Belongs to the whole process, so TearDown() unsets it again for the tests that follow.
        qputenv("IMLET_SHARING_ADDRESSES", "127.0.0.1");
        Defaults::shared().setValue(QStringLiteral("sharing.inviteHost"), QStringLiteral("invites.test"));
        store = startedStore(registryPath());
        // The name is awkward on purpose: the outer spaces must be gone in the sent texts, and
        // "ë", the apostrophe and "&" must be escaped in the addresses.
        profile = myProfile(QStringLiteral(" Zo\u00eb O'Neil & co "), path(QStringLiteral("Imlet/Profile")));
        shelf = std::make_unique<WebInviteShelf>(service.api());
    }

    void TearDown() override
    {
        // The card was given the sheet, and the sheet the store, so they are dropped from the top
        // down before the base class takes down what lies below.
        card.reset();
        sheet.reset();
        SharingDocumentFixture::TearDown();
        qunsetenv("IMLET_SHARING_ADDRESSES");
    }

    // A ticket for Notes made `age` ago; a stored link has a box id.
    void addTicket(std::chrono::seconds age, bool stored = true)
    {
        // Goes into document only, so it has to be added before open() writes the file. The link
        // lasts seven days from createdAt, which makes the age decide the expiry text.
        PairingTicket ticket;
        ticket.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ticket.secret = onesKey;
        ticket.createdAt = QDateTime::currentDateTimeUtc().addSecs(-age.count());
        ticket.imletID = notes.id;
        ticket.isReusable = true;
        InviteLink link;
        link.url = storedLink;
        // Without a box id and token the link stands for one that holds the whole invite itself,
        // and the card then shows no note about encryption.
        if (stored) {
            link.id = QStringLiteral("Ab3_x-Z9");
            link.revokeToken = QStringLiteral("token-1");
        }
        ticket.link = link;
        document.tickets.append(ticket);
    }

    // Reads document once: changes made to it afterwards do not reach the center. A failing ASSERT
    // in here ends open() but not the test that called it.
    void open()
    {
        ASSERT_TRUE(writeSharingFile(sharingFolder(), document));
        center = centerOver(*profile, sharingFolder(), store.get(), pause.get(), shelf.get());
        ASSERT_TRUE(startAndWait(*center));
        // The sheet and the card get no center of their own; they are given the store, so the
        // center is set there before they are built.
        store->setSharing(center.get());
        sheet = std::make_unique<ShareSheetModel>();
        sheet->setStore(store.get());
        sheet->setProjectID(uuidText(notes.id));
        sheet->snapshotOrder();
        card = std::make_unique<InviteCardModel>();
        card->setSheet(sheet.get());
    }

    // The card's own texts and controls, in one line for comparing.
    std::string looks() const
    {
        // All texts go into one arg() call, which fills the places in a single pass, so a percent
        // sign inside a text is not taken for a place. A text that is empty leaves two spaces
        // between its bars.
        return QStringLiteral("%1 | %2 | %3 | %4%5 | %6 | %7")
            .arg(card->title(), card->expiryText(), card->linkText(), card->copyText(),
                 card->copyProminent() ? QStringLiteral(" (prominent)") : QString(),
                 card->hasTicket() ? QStringLiteral("Revoke") : QStringLiteral("no Revoke"), card->noteText())
            .toStdString();
    }

    // Declared before the shelf, which works through service.api(), so that it is destroyed after
    // it.
    StubInviteService service {keepsEveryBox};
    std::unique_ptr<WebInviteShelf> shelf;
    std::unique_ptr<ShareSheetModel> sheet;
    std::unique_ptr<InviteCardModel> card;
    RecordingClipboard clipboard;
    RecordingOpener opener;
};

} // namespace

TEST_F(InviteCardModelTest, TheCardFollowsTheStoredTicketPeopleAndRequests)
{
    using namespace std::chrono;
    // The days left are rounded up. A link six days and an hour old has 23 hours left and says "1
    // day"; one five days old has just under two days left and says "2 days". One second past the
    // seventh day it no longer counts as a link.
    const auto day = hours(24);
    const QString shown = QStringLiteral("invites.test/i/Ab3_x-Z9#k=Qr~s.t");
    const QString note = QStringLiteral("Encrypted on your computer. We can't read it.");
    const QString noLink = QStringLiteral("You approve each person. Link expires in 7 days.");
    // A row's setUp changes the empty document before open() writes it; expected is compared with
    // the whole line from looks().
    const struct {
        const char *what;
        std::function<void()> setUp;
        QString expected;
    } rows[] = {
        {"nobody and nothing out", [] {}, "Invite people | " + noLink + " |  | Copy Invite Link (prominent) | no Revoke | "},
        {"people but no link", [&] { addPerson("ann", "ann"); },
         "Invite new people | " + noLink + " |  | Copy Invite Link (prominent) | no Revoke | "},
        {"a request waits: the copy button is plain",
         [&] {
             // The person is on the list and has also asked for this imlet. The title then stays
             // "Invite people", unlike for ann, who has no request waiting.
             addPerson("bo", "bo");
             document.shareRequests = QMap<QString, QStringList>{{uuidText(notes.id), {"bo"}}};
         },
         "Invite people | " + noLink + " |  | Copy Invite Link | no Revoke | "},
        {"made just now", [&] { addTicket(seconds(5)); },
         "Invite link ready | You approve each person. Link expires in 7 days. | " + shown + " | Copy Link | Revoke | "
             + note},
        {"six days and an hour old", [&] { addTicket(6 * day + hours(1)); },
         "Invite link ready | You approve each person. Link expires in 1 day. | " + shown + " | Copy Link | Revoke | "
             + note},
        {"five days old", [&] { addTicket(5 * day); },
         "Invite link ready | You approve each person. Link expires in 2 days. | " + shown + " | Copy Link | Revoke | "
             + note},
        {"the whole invite in the link: no note", [&] { addTicket(hours(1), false); },
         "Invite link ready | You approve each person. Link expires in 7 days. | " + shown + " | Copy Link | Revoke | "},
        {"expired: back to no link", [&] { addTicket(7 * day + seconds(1)); },
         "Invite people | " + noLink + " |  | Copy Invite Link (prominent) | no Revoke | "},
    };
    for (const auto &row : rows) {
        // Starts empty, or the tickets and people of earlier rows would add up.
        document = SharingFile();
        row.setUp();
        open();
        EXPECT_EQ(looks(), row.expected.toStdString()) << row.what;
        EXPECT_TRUE(card->controlsEnabled()) << row.what;
        // open() builds all three anew, so the old ones go first, the center last because the card
        // and the sheet work over it.
        card.reset();
        sheet.reset();
        closeCenter();
    }
}

TEST_F(InviteCardModelTest, CopyMakesOneStoredLinkReusesItAndRevokeWithdrawsItsBox)
{
    open();
    ManualClock clock;
    // Set before the first copy, so that the time "Copied" stays up is measured by the manual
    // clock and not by real time.
    card->setTimers(clock.timers());
    card->copyLink();
    // True as soon as copyLink() returns, while the link is still being made. This is the state in
    // which the next two presses must do nothing.
    EXPECT_TRUE(card->creating());
    EXPECT_FALSE(card->controlsEnabled());
    card->copyLink(); // pressed again while the link is being made
    card->send(QStringLiteral("gmail"));
    ASSERT_TRUE(waitUntil([&] { return !clipboard.copied.isEmpty(); }));
    EXPECT_FALSE(card->creating());
    EXPECT_TRUE(card->copied());
    ASSERT_EQ(clipboard.copied.size(), 1);
    const QString link = clipboard.copied.first();
    EXPECT_TRUE(link.startsWith("https://invites.test/")) << link.toStdString();
    EXPECT_TRUE(opener.opened.isEmpty()) << "the send pressed meanwhile did nothing";
    // A single request shows that the second press did not make a second link.
    ASSERT_EQ(service.requests.size(), 1);
    EXPECT_EQ(service.requests.first().method, "POST");

    // A copy of the ticket, so its box id and token can still be compared after revoke() has
    // removed it from the center.
    const std::optional<PairingTicket> ticket = center->connections()->latestTicket(notes.id);
    ASSERT_TRUE(ticket && ticket->link && ticket->link->id && ticket->link->revokeToken);
    EXPECT_EQ(ticket->link->url, link);
    EXPECT_EQ(card->title(), "Invite link ready");
    EXPECT_EQ(card->copyText(), "Copy Link");
    EXPECT_FALSE(card->copyProminent());
    // remove() changes the string it is called on, so it works on a copy and link stays whole for
    // the comparison below.
    EXPECT_EQ(card->linkText(), QString(link).remove("https://"));
    EXPECT_FALSE(card->noteText().isEmpty());

    // A second copy a second later: "Copied" still ends two seconds after
    // the first.
    clock.advance(1000ms);
    card->copyLink();
    ASSERT_TRUE(waitUntil([&] { return clipboard.copied.size() == 2; }));
    EXPECT_EQ(clipboard.copied.last(), link) << "a live stored link is handed out again";
    EXPECT_EQ(service.requests.size(), 1);
    EXPECT_TRUE(card->copied());
    // These steps reach 1999 ms and then 2000 ms after the first copy. If the second copy, at 1000
    // ms, had started the time again, "Copied" would last until 3000 ms.
    clock.advance(999ms);
    EXPECT_TRUE(card->copied());
    clock.advance(1ms);
    EXPECT_FALSE(card->copied());

    // Puts "Copied" up once more, so that revoke() is seen to take it down with the clock standing
    // still.
    card->copyLink();
    ASSERT_TRUE(waitUntil([&] { return clipboard.copied.size() == 3; }));
    EXPECT_TRUE(card->copied());

    // The card changes at once, without waiting for the service; only the request that withdraws
    // the box arrives later and has to be waited for.
    card->revoke();
    EXPECT_FALSE(card->copied());
    EXPECT_EQ(card->title(), "Invite people");
    EXPECT_FALSE(card->hasTicket());
    ASSERT_TRUE(waitUntil([&] { return service.requests.size() == 2; }));
    EXPECT_EQ(service.requests.last().method, "DELETE");
    EXPECT_EQ(service.requests.last().path, "/api/invite/" + ticket->link->id->toUtf8());
    EXPECT_EQ(service.requests.last().headers.value("x-revoke-token"), ticket->link->revokeToken->toUtf8());
    EXPECT_FALSE(center->connections()->latestTicket(notes.id));
}

TEST_F(InviteCardModelTest, EachWayOfSendingOpensItsAddressByteForByte)
{
    // Stays in document for the whole test, so each open() finds the same live link and no row
    // needs the service.
    addTicket(std::chrono::hours(1));
    const QString subject = QStringLiteral("Zo\u00eb O'Neil & co shared Notes with you");
    const QString text = QStringLiteral("I'm sharing Notes with you. Open this on your computer, on the same network as "
                                        "mine:\n")
        + storedLink + QStringLiteral("\n\nYou'll need Imlet (free for this). The link expires in 7 days.");
    // Only Mail and Gmail carry this longer letter; WhatsApp and "More…" use the short text above.
    const QString body = subject
        + QStringLiteral(". It runs on Zo\u00eb O'Neil & co's computer, and you open it from yours with Imlet, a Linux "
                         "app.\n\nOpen it while you're on the same network as Zo\u00eb O'Neil & co:\n\n")
        + storedLink
        + QStringLiteral("\n\nDon't have Imlet yet? Download it from the same link. It's free to open shared "
                         "imlets.\n\nThis link expires in 7 days.");
    // Checks the oracle itself against a value written out by hand, since the addresses below are
    // built with it.
    EXPECT_EQ(encoded(subject), "Zo%C3%AB%20O%27Neil%20%26%20co%20shared%20Notes%20with%20you");

    // An "&" left as it is would end the field in the address and cut the text at "Zoë O'Neil", so
    // each field is encoded on its own before it is joined.
    const struct {
        const char *what;
        const char *key;
        bool whatsAppHandler;
        QString address;
    } rows[] = {
        {"Mail", "mail", false, "mailto:?subject=" + encoded(subject) + "&body=" + encoded(body)},
        {"Gmail", "gmail", false,
         "https://mail.google.com/mail/?view=cm&fs=1&su=" + encoded(subject) + "&body=" + encoded(body)},
        {"WhatsApp without its app: the web page", "whatsApp", false, "https://wa.me/?text=" + encoded(text)},
        {"WhatsApp with a handler for its addresses", "whatsApp", true, "whatsapp://send?text=" + encoded(text)},
    };
    for (const auto &row : rows) {
        // New for each row and without apps unless the row adds one, so a handler from one row
        // cannot decide another. It is filled before the card is opened.
        FakeAppInfoSource apps;
        if (row.whatsAppHandler)
            apps.setApps(AppInfoSource::schemeType("whatsapp"), {FakeAppInfoSource::app("whatsapp.desktop", "WhatsApp")},
                         FakeAppInfoSource::app("whatsapp.desktop", "WhatsApp"));
        opener.opened.clear();
        open();
        card->send(QString::fromLatin1(row.key));
        ASSERT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); })) << row.what;
        ASSERT_EQ(opener.opened.size(), 1) << row.what;
        // toEncoded() keeps the percent escapes. QUrl's toString() would decode some of them and
        // hide a difference.
        EXPECT_EQ(QString::fromLatin1(opener.opened.first().toEncoded()), row.address) << row.what;
        EXPECT_TRUE(service.requests.isEmpty()) << row.what << ": the live stored link is reused";
        card.reset();
        sheet.reset();
        closeCenter();
    }

    opener.opened.clear();
    open();
    // Dividers become "-", so the list checks the grouping as well as the titles and their order.
    QStringList menu;
    for (const QVariant &entry : card->sendOptions())
        menu << (entry.toMap().value("divider").toBool() ? QStringLiteral("-") : entry.toMap().value("title").toString());
    EXPECT_EQ(menu, (QStringList{"Mail", "-", "Gmail", "WhatsApp", "-", QStringLiteral("More\u2026")}))
        << "no Messages or AirDrop on this desktop";

    // Made before send(), because a spy misses signals emitted before it exists.
    QSignalSpy more(card.get(), &InviteCardModel::moreRequested);
    card->send(QStringLiteral("more"));
    ASSERT_TRUE(waitUntil([&] { return more.size() == 1; }));
    EXPECT_EQ(card->moreText(), text);
    EXPECT_TRUE(opener.opened.isEmpty());
    card->copyMoreText();
    EXPECT_EQ(clipboard.copied, QStringList{text});
    opener.opened.clear();
    // Uses the short text as the body, not the letter that the Mail entry sends. The address is
    // there when the call returns, so no wait is needed.
    card->mailMoreText();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(QString::fromLatin1(opener.opened.first().toEncoded()),
              "mailto:?subject=" + encoded(subject) + "&body=" + encoded(text));
}

TEST_F(InviteCardModelTest, WhilePausedNothingIsMadeCopiedOrSent)
{
    open();
    // Paused only after the card is up, so the card has to follow a change and not just read the
    // state at its start.
    pause->setMessage(QStringLiteral("paused"));
    ASSERT_TRUE(center->isPaused());
    EXPECT_FALSE(card->controlsEnabled());
    // Called although the controls are disabled: the model itself has to refuse, not only the
    // view.
    card->copyLink();
    card->send(QStringLiteral("gmail"));
    EXPECT_FALSE(card->creating());
    EXPECT_TRUE(clipboard.copied.isEmpty());
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(service.requests.isEmpty());
    EXPECT_FALSE(center->connections()->latestTicket(notes.id));
    // Asserted before the reason is read, because lostAccess() may be empty.
    ASSERT_TRUE(center->lostAccess());
    EXPECT_EQ(center->lostAccess()->reason, SharingCenter::LostAccess::Reason::paused);
}
