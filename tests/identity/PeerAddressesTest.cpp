/*
 * Checks which "host:port" texts are accepted as leading to the local network, and how accepted
 * ones are ordered in a remembered list. The two tables are value-parameterized GoogleTest suites:
 * a row is handed to one shared body, and the row's name becomes the test's name. The storable
 * function judges a single address, and merged is expected to apply the same judgement both to the
 * stored entries and to the newcomer. Loopback is a plain argument in the tables and in the merge
 * calls; the last test alone goes through the environment variable, which is state of the whole
 * process.
 */
#include "PeerAddresses.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using PeerAddresses::Source;

// The kept text is the expected result, which may differ from the input: a mapped IPv6 address
// comes back as IPv4. The loopback flag stands last with a default, so a row that leaves it out
// runs with loopback refused.
struct AddressRow {
    const char *name;
    const char *text;
    const char *kept; // nullptr: refused
    bool loopback = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failing row would be printed as raw bytes.
void PrintTo(const AddressRow &row, std::ostream *os)
{
    *os << row.name;
}

class StorableAddress : public ::testing::TestWithParam<AddressRow>
{
};

TEST_P(StorableAddress, KeepsOnlyWhatLeadsToTheLocalNetwork)
{
    // The result is an optional, so a refusal is distinct from an empty text. On an unexpected
    // acceptance the failure message shows what was kept.
    const auto kept = PeerAddresses::storable(QString::fromUtf8(GetParam().text), GetParam().loopback);
    if (GetParam().kept)
        EXPECT_EQ(kept, QString::fromUtf8(GetParam().kept));
    else
        EXPECT_FALSE(kept) << kept->toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    PeerAddresses, StorableAddress,
    ::testing::Values(
        AddressRow{"ten_slash_eight", "10.20.30.40:47470", "10.20.30.40:47470"},
        AddressRow{"low_end_of_172_16", "172.16.0.1:47470", "172.16.0.1:47470"},
        AddressRow{"high_end_of_172_16", "172.31.255.254:1", "172.31.255.254:1"},
        AddressRow{"just_past_172_16", "172.32.0.1:47470", nullptr},
        AddressRow{"just_before_172_16", "172.15.255.255:47470", nullptr},
        AddressRow{"home_network", "192.168.1.20:47470", "192.168.1.20:47470"},
        AddressRow{"link_local", "169.254.7.7:47470", "169.254.7.7:47470"},
        AddressRow{"public_address", "8.8.8.8:47470", nullptr},
        AddressRow{"any_address", "0.0.0.0:47470", nullptr},
        AddressRow{"loopback_unasked", "127.0.0.1:47470", nullptr},
        AddressRow{"loopback_while_standing_in", "127.0.0.1:47470", "127.0.0.1:47470", true},
        AddressRow{"public_while_standing_in", "8.8.8.8:47470", nullptr, true},
        AddressRow{"dot_local_name", "Studio.local:47470", "Studio.local:47470"},
        AddressRow{"dot_local_in_capitals", "ann-mbp.LOCAL:47470", "ann-mbp.LOCAL:47470"},
        AddressRow{"two_labels_under_local", "a.b.local:9", "a.b.local:9"},
        AddressRow{"bare_local", "local:47470", nullptr},
        AddressRow{"other_domain", "files.example.com:47470", nullptr},
        AddressRow{"local_inside_a_name", "evil.local.example.com:47470", nullptr},
        AddressRow{"label_with_blank", "my mac.local:47470", nullptr},
        AddressRow{"ipv4_mapped_in_brackets", "[::ffff:192.168.1.5]:47470", "192.168.1.5:47470"},
        AddressRow{"ipv4_mapped_bare", "::ffff:10.0.0.1:80", "10.0.0.1:80"},
        AddressRow{"ipv4_mapped_public", "[::ffff:8.8.8.8]:47470", nullptr},
        AddressRow{"ipv6_link_local", "[fe80::1%eth0]:47470", nullptr},
        AddressRow{"ipv6_loopback_standing_in", "[::1]:47470", nullptr, true},
        AddressRow{"no_port", "192.168.1.5", nullptr},
        AddressRow{"empty_port", "192.168.1.5:", nullptr},
        AddressRow{"port_zero", "192.168.1.5:0", nullptr},
        AddressRow{"port_too_large", "192.168.1.5:65536", nullptr},
        AddressRow{"signed_port", "192.168.1.5:+80", nullptr},
        AddressRow{"short_form_ipv4", "10.1:80", nullptr},
        AddressRow{"leading_zero_octet", "010.0.0.1:80", nullptr},
        AddressRow{"octet_past_255", "192.168.1.256:80", nullptr},
        AddressRow{"trailing_blank", "192.168.1.5:47470 ", nullptr},
        AddressRow{"empty", "", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PeerAddresses, AnIPv4MappedEndpointIsWrittenAsIPv4)
{
    // This overload takes an already parsed host and a port. Both spellings of the same host must
    // give one text, or a list would hold the same peer address twice.
    EXPECT_EQ(PeerAddresses::storable(QHostAddress(QStringLiteral("::ffff:192.168.1.5")), 47470, false),
              QStringLiteral("192.168.1.5:47470"));
    EXPECT_EQ(PeerAddresses::storable(QHostAddress(QStringLiteral("192.168.1.5")), 47470, false),
              QStringLiteral("192.168.1.5:47470"));
    EXPECT_FALSE(PeerAddresses::storable(QHostAddress(QStringLiteral("fe80::1")), 47470, false));
    EXPECT_FALSE(PeerAddresses::storable(QHostAddress(QStringLiteral("192.168.1.5")), 0, false));
}

const QStringList kEight{"10.0.0.1:1", "10.0.0.2:1", "10.0.0.3:1", "10.0.0.4:1",
                         "10.0.0.5:1", "10.0.0.6:1", "10.0.0.7:1", "10.0.0.8:1"};

struct MergeRow {
    const char *name;
    QStringList stored;
    QString address;
    Source source;
    QStringList result;
};

void PrintTo(const MergeRow &row, std::ostream *os)
{
    *os << row.name;
}

class MergedAddresses : public ::testing::TestWithParam<MergeRow>
{
};

TEST_P(MergedAddresses, PutObservedFirstAndClaimedLast)
{
    EXPECT_EQ(PeerAddresses::merged(GetParam().stored, GetParam().address, GetParam().source, false),
              GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    PeerAddresses, MergedAddresses,
    ::testing::Values(
        MergeRow{"observed_goes_first", {"10.0.0.1:1", "10.0.0.2:1"}, "10.0.0.9:1", Source::observed,
                 {"10.0.0.9:1", "10.0.0.1:1", "10.0.0.2:1"}},
        MergeRow{"observed_known_moves_to_front", {"10.0.0.1:1", "10.0.0.2:1"}, "10.0.0.2:1", Source::observed,
                 {"10.0.0.2:1", "10.0.0.1:1"}},
        MergeRow{"claimed_goes_after_stored", {"10.0.0.1:1", "10.0.0.2:1"}, "10.0.0.9:1", Source::claimed,
                 {"10.0.0.1:1", "10.0.0.2:1", "10.0.0.9:1"}},
        MergeRow{"claimed_known_stays_in_place", {"10.0.0.1:1", "10.0.0.2:1"}, "10.0.0.2:1", Source::claimed,
                 {"10.0.0.1:1", "10.0.0.2:1"}},
        MergeRow{"observed_into_a_full_list_drops_the_last", kEight, "10.0.0.9:1", Source::observed,
                 QStringList{"10.0.0.9:1"} + kEight.first(7)},
        MergeRow{"claimed_into_a_full_list_is_dropped", kEight, "10.0.0.9:1", Source::claimed, kEight},
        MergeRow{"observed_public_address_is_not_kept", {"10.0.0.1:1"}, "8.8.8.8:1", Source::observed,
                 {"10.0.0.1:1"}},
        MergeRow{"stored_entries_not_worth_keeping_are_dropped", {"8.8.8.8:1", "10.0.0.1:1", "10.0.0.1:1"},
                 "Studio.local:2", Source::claimed, {"10.0.0.1:1", "Studio.local:2"}},
        MergeRow{"mapped_observed_matches_the_stored_ipv4", {"10.0.0.1:1", "10.0.0.2:1"}, "[::ffff:10.0.0.2]:1",
                 Source::observed, {"10.0.0.2:1", "10.0.0.1:1"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PeerAddresses, ClaimedListsNeverGoAheadOfStoredOnes)
{
    EXPECT_EQ(PeerAddresses::merged({"10.0.0.1:1"}, QStringList{"10.0.0.2:1", "10.0.0.1:1", "1.1.1.1:1"}, false),
              (QStringList{"10.0.0.1:1", "10.0.0.2:1"}));
    EXPECT_EQ(PeerAddresses::merged({}, kEight + QStringList{"10.0.0.9:1"}, false), kEight);
}

TEST(PeerAddresses, LoopbackCountsOnlyWhileOwnAddressesAreStoodIn)
{
    // Cleared first, since the variable may be set in the shell that runs the tests, and cleared
    // again at the end so that later tests in this process don't inherit it. The EXPECT checks in
    // between don't return early, so a failure still reaches that cleanup.
    qunsetenv("IMLET_SHARING_ADDRESSES");
    EXPECT_FALSE(PeerAddresses::loopbackAllowed());
    EXPECT_FALSE(PeerAddresses::storable(QStringLiteral("127.0.0.1:47470")));
    qputenv("IMLET_SHARING_ADDRESSES", "127.0.0.1");
    EXPECT_TRUE(PeerAddresses::loopbackAllowed());
    EXPECT_EQ(PeerAddresses::storable(QStringLiteral("127.0.0.1:47470")), QStringLiteral("127.0.0.1:47470"));
    qunsetenv("IMLET_SHARING_ADDRESSES");
}

}
