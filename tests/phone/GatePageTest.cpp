/*
 * Checks the gate page as plain strings, with no browser or share behind it. page() supplies a
 * GatePage without pictures, a test changes the fields it cares about and renders a state with
 * html(), and between() cuts out the element to compare. Several expectations are exact pieces of
 * markup, so a change to attribute order or quoting in the page has to be repeated here. The
 * locked page comes from a static function and needs no GatePage.
 */
#include "GatePage.h"

#include <gtest/gtest.h>

namespace {

GatePage page()
{
    GatePage gate;
    gate.appName = QStringLiteral("Notes");
    gate.ownerName = QStringLiteral("Anna");
    gate.macName = QStringLiteral("Anna's MacBook Air");
    return gate;
}

// Gives the text between the first open and the next close after it; a missing open gives an empty
// string. Closing tags are not matched up, so the element must not contain another of its own
// kind.
QString between(const QString &html, const QString &open, const QString &close)
{
    const qsizetype start = html.indexOf(open);
    if (start < 0)
        return {};
    const qsizetype end = html.indexOf(close, start + open.size());
    return html.mid(start + open.size(), end - start - open.size());
}

TEST(GatePage, EscapesTheFiveCharactersAmpersandFirst)
{
    // The input already holds &lt; and must come out as &amp;lt;. Replacing the ampersand last
    // would also spoil the entities made for the other four characters.
    EXPECT_EQ(htmlEscape(u"&lt; <a href=\"x\">'"), QStringLiteral("&amp;lt; &lt;a href=&quot;x&quot;&gt;&#39;"));
}

struct ByLineCase {
    const char *name;
    const char *owner;
    const char *mac;
    const char *byLine;
};

// The owner's name is left out when the computer's name already has it, in any letter case: anna
// with ANNA-LAPTOP gives just ANNA-LAPTOP, while Anna with studio gives both, joined by a middle
// dot. Expected texts are escaped HTML, so an apostrophe reads &#39;.
const ByLineCase byLines[] = {
    {"computer_named_after_the_owner_alone", "Anna", "Anna's MacBook Air", "Anna&#39;s MacBook Air"},
    {"owner_in_another_case_still_counts", "anna", "ANNA-LAPTOP", "ANNA-LAPTOP"},
    {"owner_and_computer", "Anna", "studio", "Anna \u00b7 studio"},
    {"owner_alone", "Anna", "", "Anna"},
    {"computer_alone", "", "studio", "studio"},
    {"neither", "", "", ""},
};

class ByLines : public testing::TestWithParam<ByLineCase> {};

TEST_P(ByLines, NameTheOwnerOnlyWhereTheComputerDoesNot)
{
    GatePage gate = page();
    gate.ownerName = QString::fromUtf8(GetParam().owner);
    gate.macName = QString::fromUtf8(GetParam().mac);
    const QString html = gate.html(GatePage::State::waiting);
    // page() sets no photo, so the div holds the text and no img tag.
    EXPECT_EQ(between(html, QStringLiteral("<div class=by>"), QStringLiteral("</div>")),
              QString::fromUtf8(GetParam().byLine));
}

INSTANTIATE_TEST_SUITE_P(Owners, ByLines, testing::ValuesIn(byLines),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GatePage, WaitingAsksForANameAndPolls)
{
    const QString html = page().html(GatePage::State::waiting);
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!doctype html><html lang=en><head><meta charset=utf-8>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("\n</main></body></html>")));
    EXPECT_EQ(between(html, QStringLiteral("<div class=status>"), QStringLiteral("</div>")),
              QStringLiteral("<span class=spin></span>Waiting for Anna to allow this device"));
    EXPECT_TRUE(html.contains(QStringLiteral("<input id=n maxlength=40 placeholder=\"Your name (optional)\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("<p class=hint id=h>Lets Anna know who's asking.</p>")));
    EXPECT_TRUE(html.contains(QStringLiteral("'/__imlet/name?n='+encodeURIComponent(v)")));
    EXPECT_TRUE(html.contains(QStringLiteral("fetch('/__imlet/status',{cache:'no-store'})")));
    EXPECT_TRUE(html.contains(QStringLiteral("setTimeout(poll,1500)")));
    EXPECT_TRUE(html.contains(QStringLiteral("setTimeout(poll,3000)")));
}

TEST(GatePage, DeniedHasNoFormAndNoScript)
{
    const QString html = page().html(GatePage::State::denied);
    EXPECT_EQ(between(html, QStringLiteral("<div class=status>"), QStringLiteral("</div>")),
              QStringLiteral("Anna didn\u2019t allow this device."));
    // The tag is left open in the search, so one with attributes would be found too.
    EXPECT_FALSE(html.contains(QStringLiteral("<script")));
    EXPECT_FALSE(html.contains(QStringLiteral("<form")));
}

TEST(GatePage, AnEmptyOwnerIsTheOwner)
{
    GatePage gate = page();
    gate.ownerName.clear();
    EXPECT_TRUE(gate.html(GatePage::State::waiting).contains(QStringLiteral("Waiting for the owner to allow")));
    EXPECT_TRUE(gate.html(GatePage::State::waiting).contains(QStringLiteral("Lets the owner know who's asking.")));
    // Here the words begin the sentence, so what replaces the empty name needs a capital, unlike
    // the two above.
    EXPECT_TRUE(gate.html(GatePage::State::denied).contains(QStringLiteral("The owner didn\u2019t allow this device.")));
}

TEST(GatePage, TextsFromTheOwnerAreNeverMarkup)
{
    GatePage gate = page();
    gate.appName = QStringLiteral("<b>Notes</b>");
    gate.ownerName = QStringLiteral("<script>alert(1)</script>");
    gate.macName = QStringLiteral("studio");
    for (GatePage::State state : {GatePage::State::waiting, GatePage::State::denied}) {
        const QString html = gate.html(state);
        EXPECT_EQ(between(html, QStringLiteral("<title>"), QStringLiteral("</title>")),
                  QStringLiteral("&lt;b&gt;Notes&lt;/b&gt;"));
        EXPECT_EQ(between(html, QStringLiteral("<h1>"), QStringLiteral("</h1>")),
                  QStringLiteral("&lt;b&gt;Notes&lt;/b&gt;"));
        EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
        // The waiting page has a script of its own, so the search is for the owner's text, not for
        // any script tag.
        EXPECT_FALSE(html.contains(QStringLiteral("<script>alert")));
    }
}

TEST(GatePage, PicturesOnlyWhenGiven)
{
    GatePage gate = page();
    // Empty URIs must leave out the tag itself, not just its source.
    EXPECT_FALSE(gate.html(GatePage::State::waiting).contains(QStringLiteral("<img")));

    gate.iconDataURI = QStringLiteral("data:image/png;base64,AAAA");
    gate.photoDataURI = QStringLiteral("data:image/png;base64,BBBB");
    const QString html = gate.html(GatePage::State::denied);
    EXPECT_TRUE(html.contains(QStringLiteral("<main class=card>\n<img class=icon src=\"data:image/png;base64,AAAA\" "
                                             "alt=\"\"><h1>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<div class=by><img src=\"data:image/png;base64,BBBB\" alt=\"\">")));
}

TEST(GatePage, LockedPageShowsNothingOfTheShare)
{
    const QString locked = GatePage::lockedPage();
    EXPECT_TRUE(locked.contains(QStringLiteral("<title>Imlet</title>")));
    EXPECT_TRUE(locked.contains(QStringLiteral("Scan the code in Imlet")));
    EXPECT_TRUE(locked.contains(QStringLiteral(
        "This app is shared from a computer with Imlet. Open \u201cOpen on iPhone\u2026\u201d there and scan its "
        "code to get in.")));
    EXPECT_FALSE(locked.contains(QStringLiteral("<script")));
    EXPECT_FALSE(locked.contains(QStringLiteral("<img")));
}

} // namespace
