#include "LinkPreviewStore.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct HostRow {
    const char *name;
    const char *text;
    QString host;
};

void PrintTo(const HostRow &row, std::ostream *os)
{
    *os << row.name;
}

class LinkHost : public ::testing::TestWithParam<HostRow>
{
};

TEST_P(LinkHost, GivesTheHostAsWrittenWithoutWww)
{
    EXPECT_EQ(linkHost(QString::fromUtf8(GetParam().text)), GetParam().host);
}

QString host(const char *value)
{
    return QString::fromUtf8(value);
}

INSTANTIATE_TEST_SUITE_P(
    LinkPreviewStore, LinkHost,
    ::testing::Values(HostRow{"plain", "https://example.com/a", host("example.com")},
                      HostRow{"www_dropped", "https://www.example.com/", host("example.com")},
                      HostRow{"mixed_case_www_keeps_the_rest", "https://WwW.Example.COM/x", host("Example.COM")},
                      HostRow{"www_inside_is_kept", "https://docs.www.example.com/", host("docs.www.example.com")},
                      HostRow{"user_and_port_are_not_the_host", "http://me:pw@Site.org:8080/p", host("Site.org")},
                      HostRow{"ipv6_host", "http://[::1]:3000/", host("::1")},
                      HostRow{"no_host", "mailto:a@example.com", QString()},
                      HostRow{"not_an_address", "just some words", QString()},
                      HostRow{"only_www", "https://www./", QString()},
                      HostRow{"empty", "", QString()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LinkHost, OfAReadAddressIsEmptyWithoutHost)
{
    EXPECT_EQ(linkHost(QUrl(QStringLiteral("https://www.example.com/"))), QStringLiteral("example.com"));
    EXPECT_EQ(linkHost(QUrl(QStringLiteral("file:///tmp/x"))), QString());
}

} // namespace
