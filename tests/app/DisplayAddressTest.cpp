#include "DisplayAddress.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

struct Row {
    const char *name;
    const char *url;
    const char *shown;
};

const Row kRows[] = {
    {"host and port", "http://localhost:5173/", "localhost:5173"},
    {"path and query are left out", "http://127.0.0.1:8080/app/?x=1#top", "127.0.0.1:8080"},
    {"an explicit port 80 stays", "http://localhost:80", "localhost:80"},
    {"an explicit 443 on https stays", "https://example.com:443/", "example.com:443"},
    {"no port gives the host alone", "https://example.com/page", "example.com"},
    {"user and password are left out", "http://user:secret@localhost:3000/", "localhost:3000"},
    {"the host is shown in lower case", "http://LocalHost:3000", "localhost:3000"},
    {"an IPv6 host keeps its brackets before the port", "http://[::1]:5173/", "[::1]:5173"},
    {"an IPv6 host alone needs none", "http://[::1]/", "::1"},
    {"a file address shows whole", "file:///home/me/notes/index.html", "file:///home/me/notes/index.html"},
    {"a file address with a space", "file:///home/me/My Page.html", "file:///home/me/My Page.html"},
    {"no host at all", "mailto:someone@example.com", "mailto:someone@example.com"},
    {"an empty address", "", ""},
};

class DisplayAddressRows : public ::testing::TestWithParam<Row>
{
};

TEST_P(DisplayAddressRows, ShowsHostColonPort)
{
    const Row &row = GetParam();
    EXPECT_EQ(displayAddress(QUrl(QString::fromUtf8(row.url))).toStdString(), row.shown);
}

INSTANTIATE_TEST_SUITE_P(Addresses, DisplayAddressRows, ::testing::ValuesIn(kRows), [](const auto &info) {
    std::string name = info.param.name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

}
