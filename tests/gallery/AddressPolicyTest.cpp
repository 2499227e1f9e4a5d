/*
 * Tests the address rules at three levels: single addresses, hops from one URL to the next, and
 * whole URLs judged by a policy object. The first two are static calls checked against tables. The
 * third answers through a callback, so verdictFor() waits for the answer and returns it as a plain
 * value. Where names matter, the policy gets a resolver that answers from a fixed list.
 */
#include "AddressPolicy.h"

#include "support/WaitFor.h"

#include <QObject>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct AddressRow {
    const char *name;
    const char *address;
    bool isPublic;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AddressRow. A failing case then shows the row's name instead of raw bytes.
void PrintTo(const AddressRow &row, std::ostream *os)
{
    *os << row.name;
}

class PublicAddress : public ::testing::TestWithParam<AddressRow>
{
};

TEST_P(PublicAddress, RefusesEveryLocalRange)
{
    const QHostAddress address(QString::fromUtf8(GetParam().address));
    // Text that QHostAddress cannot parse gives a null address, so a typo in the table stops here
    // instead of being judged.
    ASSERT_FALSE(address.isNull());
    EXPECT_EQ(AddressPolicy::isPublicAddress(address), GetParam().isPublic);
}

INSTANTIATE_TEST_SUITE_P(
    AddressPolicy, PublicAddress,
    ::testing::Values(AddressRow{"public_v4", "93.184.216.34", true},
                      AddressRow{"loopback", "127.0.0.1", false},
                      AddressRow{"private_10_low_end", "10.0.0.1", false},
                      AddressRow{"other_loopback", "127.255.0.9", false},
                      AddressRow{"this_network", "0.0.0.0", false},
                      AddressRow{"private_10", "10.20.30.40", false},
                      AddressRow{"private_172_16_low_end", "172.16.0.1", false},
                      AddressRow{"private_172_16_high_end", "172.31.255.254", false},
                      AddressRow{"just_past_172_16", "172.32.0.1", true},
                      AddressRow{"private_192_168", "192.168.1.1", false},
                      AddressRow{"link_local_v4", "169.254.1.1", false},
                      AddressRow{"cloud_metadata", "169.254.169.254", false},
                      AddressRow{"carrier_shared", "100.64.0.1", false},
                      AddressRow{"just_past_carrier_shared", "100.128.0.0", true},
                      AddressRow{"carrier_shared_high_end", "100.127.255.255", false},
                      AddressRow{"public_v6", "2606:2800:220:1::1", true},
                      AddressRow{"unspecified_v6", "::", false},
                      AddressRow{"loopback_v6", "::1", false},
                      AddressRow{"link_local_v6", "fe80::1", false},
                      AddressRow{"unique_local_fd", "fd00::1", false},
                      AddressRow{"unique_local_fc", "fc00::1", false},
                      AddressRow{"site_local_v6", "fec0::1", false},
                      AddressRow{"mapped_loopback", "::ffff:127.0.0.1", false},
                      AddressRow{"mapped_private", "::ffff:192.168.1.1", false},
                      AddressRow{"mapped_link_local", "::ffff:169.254.1.1", false},
                      AddressRow{"mapped_public", "::ffff:93.184.216.34", true}),
    [](const auto &info) { return std::string(info.param.name); });

struct HopRow {
    const char *name;
    const char *from;
    const char *to;
    bool allowed;
};

void PrintTo(const HopRow &row, std::ostream *os)
{
    *os << row.name;
}

class RedirectHop : public ::testing::TestWithParam<HopRow>
{
};

TEST_P(RedirectHop, KeepsToWebSchemesAndNeverDowngrades)
{
    EXPECT_EQ(AddressPolicy::isAllowedHop(QUrl(QString::fromUtf8(GetParam().from)), QUrl(QString::fromUtf8(GetParam().to))),
              GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    AddressPolicy, RedirectHop,
    ::testing::Values(HopRow{"http_to_https", "http://a.org/", "https://a.org/", true},
                      HopRow{"https_to_https", "https://a.org/", "https://b.org/x", true},
                      HopRow{"http_to_http", "http://a.org/", "http://b.org/", true},
                      HopRow{"https_to_http", "https://a.org/", "http://a.org/", false},
                      HopRow{"to_a_file", "http://a.org/", "file:///etc/passwd", false},
                      HopRow{"to_ftp", "http://a.org/", "ftp://a.org/f", false},
                      HopRow{"to_no_host", "http://a.org/", "http:///x", false}),
    [](const auto &info) { return std::string(info.param.name); });

// Returns an empty optional if the wait ends without an answer. That equals neither true nor
// false, so a missing answer fails an expectation of either kind. The callback writes to a local
// by reference, which is why the function waits before returning.
std::optional<bool> verdictFor(const AddressPolicy &policy, const char *url)
{
    QObject context;
    std::optional<bool> verdict;
    policy.check(QUrl(QString::fromUtf8(url)), &context, [&verdict](bool allowed) { verdict = allowed; });
    waitUntil([&verdict] { return verdict.has_value(); });
    return verdict;
}

TEST(AddressPolicy, ChecksLiteralsNamesAndSchemes)
{
    const AddressPolicy publicOnly;
    EXPECT_EQ(verdictFor(publicOnly, "http://93.184.216.34/"), true);
    EXPECT_EQ(verdictFor(publicOnly, "http://127.0.0.2:8080/"), false);
    // The hexadecimal spelling of a mapped loopback address: 7f00:1 is 127.0.0.1.
    EXPECT_EQ(verdictFor(publicOnly, "http://[::ffff:7f00:1]/"), false);
    // A name is resolved, and this one resolves to this computer.
    EXPECT_EQ(verdictFor(publicOnly, "http://localhost/"), false);
    // The address is the public one accepted above, so only the scheme can cause this refusal.
    EXPECT_EQ(verdictFor(publicOnly, "ftp://93.184.216.34/"), false);
    EXPECT_EQ(verdictFor(publicOnly, "file:///etc/hosts"), false);
}

// Names answer from a table here, so nothing is looked up or connected to.
AddressPolicy::Resolver fakeResolver()
{
    return [](const QString &host, QObject *context, std::function<void(QList<QHostAddress>)> addresses) {
        QList<QHostAddress> found;
        if (host == QLatin1String("public.test"))
            found = {QHostAddress(QStringLiteral("93.184.216.34")), QHostAddress(QStringLiteral("2606:2800:220:1::1"))};
        else if (host == QLatin1String("mixed.test"))
            found = {QHostAddress(QStringLiteral("93.184.216.34")), QHostAddress(QStringLiteral("10.0.0.1"))};
        else if (host == QLatin1String("mapped.test"))
            found = {QHostAddress(QStringLiteral("::ffff:192.168.1.1"))};
        else if (host == QLatin1String("server.test"))
            found = {QHostAddress(QStringLiteral("127.0.0.2"))};
        // Queued, so the answer comes from the event loop after the resolver has returned, as with
        // a real lookup. The list is captured by copy because the local is gone by then, and Qt
        // drops the call if the context is destroyed first.
        QMetaObject::invokeMethod(
            context, [addresses = std::move(addresses), found] { addresses(found); }, Qt::QueuedConnection);
    };
}

TEST(AddressPolicy, NameMustResolveOnlyToAllowedAddresses)
{
    const AddressPolicy policy =
        AddressPolicy::allowing({QHostAddress(QStringLiteral("127.0.0.2"))}).resolvingWith(fakeResolver());
    EXPECT_EQ(verdictFor(policy, "https://public.test/page"), true);
    EXPECT_EQ(verdictFor(policy, "https://mixed.test/page"), false);
    EXPECT_EQ(verdictFor(policy, "http://mapped.test/"), false);
    // The table has no such host, so the resolver gives an empty list, which must count as a
    // refusal.
    EXPECT_EQ(verdictFor(policy, "http://unknown.test/"), false);
    EXPECT_EQ(verdictFor(policy, "http://server.test:8080/"), true);
    // Literals never go to the resolver.
    EXPECT_EQ(verdictFor(policy, "http://10.0.0.1/"), false);
}

TEST(AddressPolicy, LetsATestServerThroughAndNothingElse)
{
    const AddressPolicy policy = AddressPolicy::allowing({QHostAddress(QStringLiteral("127.0.0.2"))});
    EXPECT_EQ(verdictFor(policy, "http://127.0.0.2:8080/"), true);
    // The exception covers one exact address, not the rest of the loopback range.
    EXPECT_EQ(verdictFor(policy, "http://127.0.0.1:8080/"), false);
}

} // namespace
