/*
 * Checks what a PhoneDevice derives from its user agent string and its optional name. The table
 * gives one agent per row with the texts expected for kind, browser, symbol and phrase, and the
 * test after it shows that a name changes the wording. versionAfter(), which pulls a version out
 * of such a string, is tested by itself at the end.
 */
#include "PhoneDevice.h"

#include <gtest/gtest.h>

namespace {

struct AgentCase {
    const char *name;
    const char *userAgent;
    const char *kind;
    const char *browser;
    const char *symbol;
    const char *phrase;
};

// Agents carry the names of several browsers, so a match on one word is not enough: the Edge row
// also contains Chrome and Safari, and the CriOS and FxiOS rows end in Safari too. Android agents
// differ by the word Mobile, which makes a phone; without it the row is a tablet.
const AgentCase agents[] = {
    {"iphone_safari",
     "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "Version/17.4 Mobile/15E148 Safari/604.1",
     "iPhone", "Safari on iOS 17.4.1", "iphone", "An iPhone"},
    {"chrome_on_iphone",
     "Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "CriOS/120.0.6099.119 Mobile/15E148 Safari/604.1",
     "iPhone", "Chrome on iOS 17.2", "iphone", "An iPhone"},
    {"firefox_on_ipad",
     "Mozilla/5.0 (iPad; CPU OS 16_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) FxiOS/121.0 "
     "Mobile/15E148 Safari/605.1.15",
     "iPad", "Firefox on iPadOS 16.6", "ipad", "An iPad"},
    {"edge_on_a_mac_is_not_chrome",
     "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
     "Safari/537.36 Edg/120.0.2210.91",
     "Mac or iPad", "Edge", "laptopcomputer", "A Mac or iPad"},
    {"android_phone",
     "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.144 "
     "Mobile Safari/537.36",
     "Android phone", "Chrome on Android 14", "candybarphone", "An Android phone"},
    {"android_tablet_without_mobile",
     "Mozilla/5.0 (Linux; Android 13; SM-X200) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/119.0.0.0 "
     "Safari/537.36",
     "Android tablet", "Chrome on Android 13", "candybarphone", "An Android tablet"},
    {"version_marker_without_digits_drops_the_system",
     "Mozilla/5.0 (iPhone; CPU iPhone OS like Mac OS X) Safari/604.1", "iPhone", "Safari", "iphone", "An iPhone"},
    {"linux_firefox", "Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0", "device", "Firefox",
     "display", "A device"},
    {"empty", "", "device", "A browser", "display", "A device"},
};

class Agents : public testing::TestWithParam<AgentCase> {};

TEST_P(Agents, TellKindBrowserAndSymbol)
{
    PhoneDevice device;
    device.userAgent = QString::fromUtf8(GetParam().userAgent);
    EXPECT_EQ(device.kind(), QString::fromUtf8(GetParam().kind));
    EXPECT_EQ(device.browser(), QString::fromUtf8(GetParam().browser));
    EXPECT_EQ(device.symbolName(), QString::fromUtf8(GetParam().symbol));
    EXPECT_EQ(device.phrase(), QString::fromUtf8(GetParam().phrase));
    // No name is set here, so the display name falls back to the kind.
    EXPECT_EQ(device.displayName(), device.kind());
}

// GoogleTest allows only letters, digits and underscores in these names and they must be unique,
// so a new row has to follow that.
INSTANTIATE_TEST_SUITE_P(UserAgents, Agents, testing::ValuesIn(agents),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PhoneDevice, ANameLeadsBothTexts)
{
    PhoneDevice device;
    // Relies on the first row staying an iPhone.
    device.userAgent = QString::fromUtf8(agents[0].userAgent);
    device.name = QStringLiteral("Anna");
    EXPECT_EQ(device.displayName(), QStringLiteral("Anna (iPhone)"));
    EXPECT_EQ(device.phrase(), QStringLiteral("Anna (iPhone)"));
}

TEST(PhoneDevice, VersionRunsOverDigitsUnderscoresAndDots)
{
    // Underscores become dots, so 17_4_1 reads 17.4.1, and the space ends the run.
    EXPECT_EQ(versionAfter(u"OS ", u"OS 17_4_1 like"), QStringLiteral("17.4.1"));
    EXPECT_EQ(versionAfter(u"Android ", u"Android 14; Pixel"), QStringLiteral("14"));
    EXPECT_EQ(versionAfter(u"OS ", u"OS like"), std::nullopt);
    EXPECT_EQ(versionAfter(u"Android ", u"iPhone"), std::nullopt);
    // The first occurrence counts, even when a later one has a version.
    EXPECT_EQ(versionAfter(u"OS ", u"OS x OS 12"), std::nullopt);
}

} // namespace
