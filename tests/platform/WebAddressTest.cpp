/*
 * Checks one yes-or-no function against a table of typed texts: only http and https addresses that
 * name a host may pass.
 */
#include "WebAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(WebAddressTest, OnlyHttpAndHttpsWithAHost)
{
    struct Row {
        const char *name;
        QString text;
        bool web;
    };
    const Row rows[] = {
        {"http with a host", "http://example.com", true},
        {"https with a port, a path and a query", "https://localhost:3000/a/b?token=x%2Fy#top", true},
        {"the scheme in capitals", "HTTPS://EXAMPLE.COM/", true},
        {"spaces and a line break around it", "  http://example.com/ \n", true},
        {"an IPv6 host", "http://[::1]:8080/", true},
        {"a user before the host", "https://someone@example.com/", true},
        {"no host", "http:///etc/passwd", false},
        {"only a scheme", "https://", false},
        {"a scheme without slashes", "http:example.com", false},
        {"a space inside", "http://exa mple.com/", false},
        {"a line break inside", "http://example\n.com/", false},
        {"a port that is no number", "http://example.com:port/", false},
        {"a scheme that only begins like http", "httpx://example.com", false},
        {"a local file", "file:///etc/passwd", false},
        {"a script", "javascript:alert(1)", false},
        {"an imlet link", "imlet://start/3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60", false},
        {"a mail address", "mailto:someone@example.com", false},
        {"ftp", "ftp://example.com/", false},
        {"a host and a port without a scheme", "localhost:3000", false},
        {"a host alone", "example.com", false},
        {"only spaces", "   ", false},
        {"nothing", "", false},
    };
    for (const Row &row : rows) {
        // Puts the row's name into the failure message, which matters for rows whose text is empty
        // or only spaces.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isWebAddress(row.text), row.web) << row.text.toStdString();
    }
}

}
