/*
 * Stores and looks up secrets over the session bus, first with no service there and then against a
 * fake keyring that lives as long as its test. The thread through all of it is that "absent" and
 * "failed" are kept apart: absent is an answer from a working service, while a missing service or
 * an item that stays locked is a failure. The tests rely on no real secret service running on the
 * bus.
 */
#include "SecretService.h"

#include "support/FakeSecretService.h"

#include <gtest/gtest.h>

namespace {

const QString service = QStringLiteral("app.imlet.test");
const QString account = QStringLiteral("someone");

// Turns the outcome into text so that a failed comparison prints a word.
const char *outcomeName(SecretServiceClient::Lookup::Outcome outcome)
{
    switch (outcome) {
    case SecretServiceClient::Lookup::Outcome::found:
        return "found";
    case SecretServiceClient::Lookup::Outcome::absent:
        return "absent";
    case SecretServiceClient::Lookup::Outcome::failed:
        return "failed";
    }
    // Reached only by a value outside the enumeration, as every case above returns.
    return "?";
}

}

TEST(SecretServiceTest, WithoutADaemonLookingUpFailsRatherThanFindingNothing)
{
    EXPECT_FALSE(SecretServiceClient::sessionHasOne());
    const auto lookup = SecretServiceClient::lookup(service, account);
    EXPECT_STREQ(outcomeName(lookup.outcome), "failed");
    EXPECT_FALSE(lookup.error.isEmpty());
    QString error;
    EXPECT_FALSE(SecretServiceClient::store(service, account, QStringLiteral("Label"), "secret", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SecretServiceTest, StoringReplacesTheItemWithTheSameNameInOneStep)
{
    FakeSecretService keyring;
    ASSERT_TRUE(keyring.isRunning());
    EXPECT_TRUE(SecretServiceClient::sessionHasOne());
    EXPECT_STREQ(outcomeName(SecretServiceClient::lookup(service, account).outcome), "absent");

    // The length is given because the first byte is NUL, where a plain string would end at once:
    // three bytes and the six of " first" make 9.
    const QByteArray first("\x00\x01\xFF first", 9);
    ASSERT_TRUE(SecretServiceClient::store(service, account, QStringLiteral("Imlet ID"), first));
    const auto found = SecretServiceClient::lookup(service, account);
    EXPECT_STREQ(outcomeName(found.outcome), "found");
    EXPECT_EQ(found.secret, first) << "binary bytes come back whole";

    // Same service and account as before, so this must replace the item; the keyring holds one
    // item afterwards, not two.
    ASSERT_TRUE(SecretServiceClient::store(service, account, QStringLiteral("Imlet ID"), "second"));
    ASSERT_EQ(keyring.items().size(), 1);
    EXPECT_EQ(keyring.items().first().secret, QByteArray("second"));
    EXPECT_EQ(keyring.items().first().label, QStringLiteral("Imlet ID"));
    EXPECT_EQ(keyring.items().first().attributes.value(QStringLiteral("service")), service);
    EXPECT_EQ(keyring.items().first().attributes.value(QStringLiteral("account")), account);
    // Counts creations that did not ask the service to replace a match.
    EXPECT_EQ(keyring.createsWithoutReplace(), 0);
    EXPECT_STREQ(outcomeName(SecretServiceClient::lookup(service, QStringLiteral("other")).outcome), "absent");

    // A refused store must leave the earlier secret in place, so the lookup at the end still gives
    // "second".
    keyring.failCreating(true);
    QString error;
    EXPECT_FALSE(SecretServiceClient::store(service, account, QStringLiteral("Imlet ID"), "third", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(SecretServiceClient::lookup(service, account).secret, QByteArray("second"));
}

TEST(SecretServiceTest, ALockedItemThatStaysLockedIsAFailureNotAnAbsence)
{
    FakeSecretService keyring;
    ASSERT_TRUE(keyring.isRunning());
    FakeSecretService::Item item;
    // The same attributes a lookup asks for, so the item is found and only its lock stands in the
    // way.
    item.attributes = {{QStringLiteral("service"), service}, {QStringLiteral("account"), account}};
    item.secret = "kept";
    item.locked = true;
    keyring.addItem(item);
    const auto lookup = SecretServiceClient::lookup(service, account);
    EXPECT_STREQ(outcomeName(lookup.outcome), "failed") << lookup.error.toStdString();
}
