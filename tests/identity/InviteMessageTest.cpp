/*
 * Pins the exact wording of the mail and chat texts for a shared imlet, then checks that the
 * addresses which open a mail or chat app carry those texts unharmed. The addresses are parsed
 * again and decoded, and the result is compared with what the message itself returns.
 */
#include "InviteMessage.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

TEST(InviteMessageTest, TextsNameTheSenderOrFallBackToFirstPerson)
{
    const QString link = QStringLiteral("https://imlet.app/i/AbCdEf0123#0123456789abcdefghij_-");
    // The blanks and the newline around the name must be trimmed, or they would break up the
    // subject line.
    const InviteMessage named {QStringLiteral("  Ann Lee\n"), QStringLiteral("Notes"), link};
    EXPECT_EQ(named.subject(), QStringLiteral("Ann Lee shared Notes with you"));
    EXPECT_EQ(named.body(),
              QStringLiteral("Ann Lee shared Notes with you. It runs on Ann Lee's computer, and you open it from yours "
                             "with Imlet, a Linux app.\n\nOpen it while you're on the same network as Ann Lee:\n\n")
                  + link
                  + QStringLiteral("\n\nDon't have Imlet yet? Download it from the same link. It's free to open "
                                   "shared imlets.\n\nThis link expires in 7 days."));
    // The chat text speaks in the first person even when a name is known, unlike subject and body.
    EXPECT_EQ(named.text(), QStringLiteral("I'm sharing Notes with you. Open this on your computer, on the same network "
                                           "as mine:\n")
                                + link
                                + QStringLiteral("\n\nYou'll need Imlet (free for this). The link expires in 7 days."));

    // A name of nothing but whitespace is empty after trimming and counts as no name, so "Ann
    // Lee's computer" turns into "my computer".
    const InviteMessage blank {QStringLiteral(" \t\n "), QStringLiteral("Notes"), link};
    EXPECT_EQ(blank.subject(), QStringLiteral("I shared Notes with you"));
    EXPECT_TRUE(blank.body().startsWith(QStringLiteral("I shared Notes with you. It runs on my computer, ")));
    EXPECT_TRUE(blank.body().contains(QStringLiteral("on the same network as me:\n\n")));
}

TEST(InviteMessageTest, AddressesCarryTheTextsPercentEncoded)
{
    // The letter ü becomes its two UTF-8 bytes, C3 and BC. The plus sign must be encoded as well,
    // since many form readers take a bare one for a space.
    EXPECT_EQ(InviteMessage::percentEncoded(QStringLiteral("a b/ü~-._&=#+")), QStringLiteral("a%20b%2F%C3%BC~-._%26%3D%23%2B"));

    // The sender holds "&" and the imlet name "#". Left bare, the first would start a new query
    // item and the second would end the query, so either would cut the text short.
    const InviteMessage message {QStringLiteral("Ann & Co"), QStringLiteral("Notes #1"),
                                 QStringLiteral("https://imlet.app/i/#eyJh")};
    const auto gmail = message.gmailURL();
    ASSERT_TRUE(gmail);
    EXPECT_EQ(gmail->host(), QStringLiteral("mail.google.com"));
    const QUrlQuery query(*gmail);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("su"), QUrl::FullyDecoded), message.subject());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), message.body());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("view")), QStringLiteral("cm"));

    const auto app = message.whatsAppURL();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->scheme(), QStringLiteral("whatsapp"));
    EXPECT_EQ(QUrlQuery(*app).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), message.text());
    const auto web = message.whatsAppWebURL();
    ASSERT_TRUE(web);
    EXPECT_EQ(QUrlQuery(*web).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), message.text());
}
