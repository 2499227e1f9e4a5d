/*
 * Tests how a page's title, description, image and icon are read from its HTML, and the helpers
 * for entities, white space, attributes and addresses. Most cases are table rows: a fragment of
 * HTML is parsed against one fixed base address and compared field by field with an expected
 * LinkMeta. The small builders text(), url() and page() keep those rows short, and the helpers are
 * then tested alone, where their exact rules show better.
 */
#include "LinkMeta.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Has both a folder and a file name, so the kinds of relative address give different results:
// "/img/a.png" starts at the host, "a.png" lands in /blog/, and "?page=2" keeps post.html.
const QUrl kBase(QStringLiteral("https://example.com/blog/post.html"));

std::optional<QString> text(const char *value)
{
    return QString::fromUtf8(value);
}

std::optional<QUrl> url(const char *value)
{
    return QUrl(QString::fromUtf8(value));
}

// The expected meta is complete. A field that a row does not mention must come back empty, or as
// the favicon guess in the case of the icon.
struct ParseRow {
    const char *name;
    QString html;
    LinkMeta meta;
};

void PrintTo(const ParseRow &row, std::ostream *os)
{
    *os << row.name;
}

// Lies at the root of the host, not in /blog/. As the default icon in page(), it makes each row
// without an icon check the guess as well.
const std::optional<QUrl> kFavicon = url("https://example.com/favicon.ico");

// What a page gives; without an icon of its own, the site's favicon guess.
LinkMeta page(std::optional<QString> title = {}, std::optional<QString> description = {},
              std::optional<QUrl> image = {}, std::optional<QUrl> icon = kFavicon)
{
    return LinkMeta{std::move(title), std::move(description), std::move(image), std::move(icon)};
}

class LinkMetaParse : public ::testing::TestWithParam<ParseRow>
{
};

// The rows tell a value that is passed over from one that is chosen and then fails. A blank
// og:title gives way to a later one, and an icon with an empty href is no candidate. An og:image
// with a data address, however, is chosen and yields no image, even though a twitter:image is
// there. An icon that does not resolve leads to the favicon guess.
TEST_P(LinkMetaParse, ReadsWhatThePageAnnounces)
{
    const ParseRow &row = GetParam();
    const LinkMeta meta = LinkMeta::parse(row.html, kBase);
    EXPECT_EQ(meta.title, row.meta.title);
    EXPECT_EQ(meta.description, row.meta.description);
    EXPECT_EQ(meta.image, row.meta.image);
    EXPECT_EQ(meta.icon, row.meta.icon);
}

QString html(const char *value)
{
    return QString::fromUtf8(value);
}

// Some results need tracing. In "&amp;lt;b&gt;" the ampersand is decoded first, which makes
// "&lt;b&gt;" and then "<b>". For content "a > b" the tag ends at the inner bracket, so the value
// has no closing quote, is not read, and the title element is used instead. Runs of spaces stay in
// og:title but are collapsed in a description and in a title element. When a tag has both property
// and name, property decides, so the og:site_name row yields no description.
INSTANTIATE_TEST_SUITE_P(
    LinkMeta, LinkMetaParse,
    ::testing::Values(
        ParseRow{"nothing_gives_the_favicon_guess", html("just text"), page()},
        ParseRow{"capitals_and_padding_in_og_title",
                 html("<META PROPERTY=\"OG:TITLE\" CONTENT=\"  Big News \">"), page(text("Big News"))},
        ParseRow{"first_og_title_wins",
                 html("<meta property='og:title' content='One'><meta property='og:title' content='Two'>"),
                 page(text("One"))},
        ParseRow{"blank_og_title_is_skipped_for_a_later_one",
                 html("<meta property=\"og:title\" content=\"   \"><meta property=\"og:title\" content=\"Later\">"),
                 page(text("Later"))},
        ParseRow{"og_title_beats_the_title_element_wherever_it_stands",
                 html("<title>Element</title><body><meta content=\"Announced\" property=\"og:title\">"),
                 page(text("Announced"))},
        ParseRow{"og_title_is_decoded_but_not_collapsed",
                 html("<meta property=\"og:title\" content=\"Tom &amp; Jerry  &lt;3\">"),
                 page(text("Tom & Jerry  <3"))},
        ParseRow{"title_element_collapses_its_white_space",
                 html("<head><TITLE lang=en>\n Two    words\n</Title></head>"), page(text("Two words"))},
        ParseRow{"empty_title_element_is_no_title", html("<title> \n </title>"), page()},
        ParseRow{"unclosed_title_element_is_no_title", html("<title>Never closed"), page()},
        ParseRow{"description_entities_and_runs_of_spaces",
                 html("<meta property=\"og:description\" content=\"Fish &amp; chips,   Bob&#39;s &amp;lt;b&gt;\">"),
                 page(std::nullopt, text("Fish & chips, Bob's <b>"))},
        ParseRow{"og_description_beats_an_earlier_description",
                 html("<meta name=\"description\" content=\"plain\"><meta property=\"og:description\" content=\"og\">"),
                 page(std::nullopt, text("og"))},
        ParseRow{"description_in_single_quotes", html("<meta name='description' content='Single'>"),
                 page(std::nullopt, text("Single"))},
        ParseRow{"content_without_quotes_is_not_read", html("<meta name=\"description\" content=bare>"),
                 page()},
        ParseRow{"property_decides_over_name",
                 html("<meta name=\"description\" property=\"og:site_name\" content=\"Site\">"), page()},
        ParseRow{"first_of_a_repeated_attribute_wins",
                 html("<meta name=\"description\" name=\"og:title\" content=\"First\">"),
                 page(std::nullopt, text("First"))},
        ParseRow{"gt_inside_content_ends_the_tag",
                 html("<meta property=\"og:title\" content=\"a > b\"><title>Fallback</title>"),
                 page(text("Fallback"))},
        ParseRow{"metadata_tag_is_not_a_meta_tag",
                 html("<metadata property=\"og:title\" content=\"No\"><title>Yes</title>"), page(text("Yes"))},
        ParseRow{"root_relative_og_image",
                 html("<meta property=\"og:image\" content=\"/img/a.png\">"),
                 page(std::nullopt, std::nullopt, url("https://example.com/img/a.png"))},
        ParseRow{"folder_relative_og_image",
                 html("<meta property=\"og:image\" content=\"a.png?x=1&amp;y=2\">"),
                 page(std::nullopt, std::nullopt, url("https://example.com/blog/a.png?x=1&y=2"))},
        ParseRow{"scheme_relative_og_image",
                 html("<meta property=\"og:image:url\" content=\"//cdn.example.net/a.png\">"),
                 page(std::nullopt, std::nullopt, url("https://cdn.example.net/a.png"))},
        ParseRow{"twitter_image_when_there_is_no_og_image",
                 html("<meta name=\"twitter:image:src\" content=\"http://t.example.org/t.jpg\">"),
                 page(std::nullopt, std::nullopt, url("http://t.example.org/t.jpg"))},
        ParseRow{"data_og_image_does_not_fall_back_to_twitter",
                 html("<meta name=\"twitter:image\" content=\"/t.png\"><meta property=\"og:image\" "
                      "content=\"data:image/png;base64,AAAA\">"),
                 page()},
        ParseRow{"script_address_gives_no_image",
                 html("<meta property=\"og:image\" content=\"javascript:alert(1)\">"), page()},
        ParseRow{"address_with_a_space_gives_no_image",
                 html("<meta property=\"og:image\" content=\"/a b.png\">"), page()},
        ParseRow{"touch_icon_beats_an_earlier_icon",
                 html("<link rel=\"icon\" href=\"/i.png\"><link rel=\"apple-touch-icon\" href=\"/t.png\">"),
                 page(std::nullopt, std::nullopt, std::nullopt, url("https://example.com/t.png"))},
        ParseRow{"precomposed_touch_icon_counts",
                 html("<link rel=\"icon\" href=\"/i.png\"><link href=\"/p.png\" REL=\"Apple-Touch-Icon-Precomposed\">"),
                 page(std::nullopt, std::nullopt, std::nullopt, url("https://example.com/p.png"))},
        ParseRow{"shortcut_icon_counts_mask_icon_does_not",
                 html("<link rel=\"mask-icon\" href=\"/m.svg\"><link rel=\"shortcut icon\" href=\"s.ico\">"),
                 page(std::nullopt, std::nullopt, std::nullopt, url("https://example.com/blog/s.ico"))},
        ParseRow{"only_a_mask_icon_gives_the_favicon_guess",
                 html("<link rel=\"mask-icon\" href=\"/m.svg\"><link rel=\"stylesheet\" href=\"/s.css\">"),
                 page()},
        ParseRow{"icon_that_does_not_resolve_gives_the_favicon_guess",
                 html("<link rel=\"icon\" href=\"data:image/png;base64,AA\">"), page()},
        ParseRow{"icon_with_an_empty_href_is_no_candidate",
                 html("<link rel=\"apple-touch-icon\" href=\"\"><link rel=\"icon\" href=\"/i.png\">"),
                 page(std::nullopt, std::nullopt, std::nullopt, url("https://example.com/i.png"))},
        ParseRow{"tags_in_the_body_count_too",
                 html("<html><body><p>hi</p><meta property=\"og:title\" content=\"Late\"></body>"),
                 page(text("Late"))},
        ParseRow{"replacement_characters_pass_through",
                 QStringLiteral("<title>caf\uFFFD \u00E9t\u00E9</title>"), page(text("caf\uFFFD \u00E9t\u00E9"))}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LinkMeta, BaseWithoutAWebSchemeGivesNoIcon)
{
    // The title does not depend on the base, but the favicon guess does, and a file address has no
    // site to ask.
    const LinkMeta meta = LinkMeta::parse(QStringLiteral("<title>T</title>"), QUrl(QStringLiteral("file:///tmp/a.html")));
    EXPECT_EQ(meta.title, text("T"));
    EXPECT_FALSE(meta.icon);
}

TEST(LinkMeta, TitleFarIntoALargePageIsFound)
{
    // The title starts after 590,012 characters, so a parser that looks only at the beginning of a
    // page would miss it.
    QString page = QStringLiteral("<html><head>") + QString(590000, QLatin1Char('x'));
    page += QStringLiteral("<title>At the end</title>");
    EXPECT_EQ(LinkMeta::parse(page, kBase).title, text("At the end"));
}

TEST(HtmlEntities, DecodeSixEntitiesInOrder)
{
    // The order shows in the first item: "&amp;lt;" becomes "&lt;" and then "<", which works only
    // if the ampersand is decoded before the others. "&AMP;" stays because case matters, and
    // "&nbsp;" and "&#34;" stay because they are not among the six.
    EXPECT_EQ(decodeHTMLEntities(QStringLiteral("&amp;lt;&quot;&#39;&apos;&gt;&AMP;&nbsp;&#34;")),
              QStringLiteral("<\"''>&AMP;&nbsp;&#34;"));
}

TEST(CollapsingWhitespace, JoinsWordsWithSingleSpaces)
{
    // The no-break space U+00A0 and the em space U+2003 count as white space too, and nothing is
    // left at either end.
    EXPECT_EQ(collapsingWhitespace(QStringLiteral("\t a\u00A0\u2003b \r\n c  ")), QStringLiteral("a b c"));
    EXPECT_EQ(collapsingWhitespace(QStringLiteral(" \n ")), QString());
}

TEST(HtmlAttributes, ReadsQuotedValuesOnly)
{
    // Names are lowered before they are compared, so Data-X and data-x are the same attribute and
    // the first value, "one", is kept. Spaces around the equals sign are accepted.
    const QHash<QString, QString> attributes = htmlAttributes(
        QStringLiteral("<meta Data-X = 'one' data-x=\"two\" bare=3 empty=\"\" og:image:URL=\"A&amp;B\">"));
    EXPECT_EQ(attributes.value(QStringLiteral("data-x")), QStringLiteral("one"));
    EXPECT_FALSE(attributes.contains(QStringLiteral("bare")));
    // An empty quoted value is still present, unlike the unquoted one, which is left out
    // altogether.
    EXPECT_TRUE(attributes.contains(QStringLiteral("empty")));
    // Entities are left as written here; decoding is a separate step.
    EXPECT_EQ(attributes.value(QStringLiteral("og:image:url")), QStringLiteral("A&amp;B"));
}

struct WebURLRow {
    const char *name;
    const char *text;
    std::optional<QUrl> expected;
};

void PrintTo(const WebURLRow &row, std::ostream *os)
{
    *os << row.name;
}

class WebURL : public ::testing::TestWithParam<WebURLRow>
{
};

// An empty optional is the expected result for text that must not become an address, so refusals
// and resolved addresses share one comparison.
TEST_P(WebURL, ResolvesToWebAddressesOnly)
{
    EXPECT_EQ(webURL(QString::fromUtf8(GetParam().text), kBase), GetParam().expected);
}

// "../up.png" climbs from /blog/ to the root. The mail and file rows are well-formed addresses
// refused for their scheme, while "/a%zz.png" fails because zz is not a pair of hexadecimal
// digits. Empty text needs its own refusal: as a relative reference it would resolve to the base
// page itself.
INSTANTIATE_TEST_SUITE_P(
    LinkMeta, WebURL,
    ::testing::Values(WebURLRow{"full_address_unchanged", "http://other.org/x", url("http://other.org/x")},
                      WebURLRow{"scheme_in_capitals", "HTTPS://other.org/", url("https://other.org/")},
                      WebURLRow{"parent_folder", "../up.png", url("https://example.com/up.png")},
                      WebURLRow{"query_only", "?page=2", url("https://example.com/blog/post.html?page=2")},
                      WebURLRow{"mail_address", "mailto:a@b.c", std::nullopt},
                      WebURLRow{"file_address", "file:///etc/passwd", std::nullopt},
                      WebURLRow{"bad_percent_escape", "/a%zz.png", std::nullopt},
                      WebURLRow{"empty", "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
