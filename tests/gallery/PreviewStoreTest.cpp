#include "PreviewStore.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct LocalRow {
    const char *name;
    const char *url;
    bool local;
};

void PrintTo(const LocalRow &row, std::ostream *os)
{
    *os << row.name;
}

class LocalAddress : public ::testing::TestWithParam<LocalRow>
{
};

TEST_P(LocalAddress, AcceptsThisComputerByName)
{
    EXPECT_EQ(PreviewStore::isLocalAddress(QUrl(QString::fromUtf8(GetParam().url))), GetParam().local);
}

INSTANTIATE_TEST_SUITE_P(
    PreviewStore, LocalAddress,
    ::testing::Values(LocalRow{"localhost_with_port", "http://localhost:3000/", true},
                      LocalRow{"localhost_in_capitals", "HTTPS://LOCALHOST/", true},
                      LocalRow{"loopback", "http://127.0.0.1:8080/app", true},
                      LocalRow{"ipv6_loopback", "http://[::1]:5173/", true},
                      LocalRow{"unspecified", "http://0.0.0.0:8000/", true},
                      LocalRow{"under_localhost", "http://my-app.localhost:3000/", true},
                      LocalRow{"lan_address", "http://192.168.1.5:3000/", false},
                      LocalRow{"other_loopback_address", "http://127.0.0.2/", false},
                      LocalRow{"localhost_as_a_label_only", "http://localhost.example.com/", false},
                      LocalRow{"file_address", "file:///home/me/index.html", false},
                      LocalRow{"other_scheme", "ws://localhost:3000/", false},
                      LocalRow{"no_host", "http:/path", false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
