/*
 * Checks the texts and buttons of the update window without any download taking place. The first
 * tests call plain functions that turn release notes, versions and byte counts into text. The last
 * two put an UpdateModel on a screen with show(), feed it progress and read back the titles,
 * buttons and bar that follow from it.
 */
#include "UpdateModel.h"
#include "Updates.h"

#include <gtest/gtest.h>

namespace {

// Puts headings in brackets and joins the lines with bars, so one text shows their kind, number
// and order. No lines give an empty text.
std::string shown(const QList<ReleaseNoteLine> &lines)
{
    QStringList parts;
    for (const ReleaseNoteLine &line : lines)
        parts << (line.isHeading ? "[" + line.text + "]" : line.text);
    return parts.join(" | ").toStdString();
}

TEST(UpdateModelTest, ReleaseNotesBecomeLines)
{
    struct Row {
        const char *name;
        QString html;
        std::string lines;
    };
    // Entities are decoded once: "&amp;lt;" becomes "&lt;" and must not go on to become "<". A
    // line break inside a heading turns into a space, list items get a bullet, and pieces that are
    // blank after trimming leave no line.
    const Row rows[] = {
        {"heading and list with an entity", "<h2>New</h2><ul><li>Faster start</li><li>Fix &amp; polish</li></ul>",
         "[New] | • Faster start | • Fix & polish"},
        {"heading split over lines", "<h3 class=\"x\">Big\nnews</h3>", "[Big news]"},
        {"upper-case tags", "<H1>Title</H1><P>One<BR/>Two</P>", "[Title] | One | Two"},
        {"escaped entity stays text", "<p>&amp;lt;b&amp;gt; is &lt;b&gt;</p>", "&lt;b&gt; is <b>"},
        {"other entities", "<p>&quot;it&#39;s&quot;&nbsp;ok</p>", "\"it's\" ok"},
        {"only tags and blanks", "<div> </div><p>\n</p>", ""},
        {"blanks trimmed around pieces", "<p>  padded  </p>", "padded"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(shown(releaseNotesText(row.html)), row.lines) << row.name;
}

TEST(UpdateModelTest, VersionText)
{
    struct Row {
        QString version, build, text;
    };
    // A missing version reads "dev", and the build is added in brackets only if there is one.
    const Row rows[] = {{"2.3", "57", "2.3 (57)"}, {"2.3", "", "2.3"}, {"", "", "dev"}, {"", "57", "dev (57)"}};
    for (const Row &row : rows)
        EXPECT_EQ(Updates::versionText(row.version, row.build), row.text) << row.text.toStdString();
}

// The size is in bytes; 0 means that no length is known, and the subtitle then leaves the size
// out.
UpdateItem item(const QString &version, qint64 build, quint64 size)
{
    UpdateItem made;
    made.version = version;
    made.build = build;
    made.downloadLength = size;
    return made;
}

TEST(UpdateModelTest, FoundScreenNamesBothBuildsOnlyForTheSameVersion)
{
    struct Row {
        const char *name;
        UpdateItem item;
        bool ready;
        QString title, subtitle;
    };
    // The installed version is 2.3 (57). Version 2.4 differs by itself, but a second 2.3 would
    // look the same, so there both texts carry their builds. 1572864 bytes are 1.5 times 1048576,
    // hence 1.5 MB.
    const Row rows[] = {
        {"newer version", item("2.4", 58, 1048576), false, "Imlet 2.4 is ready", "You have 2.3 · 1.0 MB"},
        {"same version, newer build", item("2.3", 59, 0), false, "Imlet 2.3 (59) is ready", "You have 2.3 (57)"},
        {"already downloaded", item("2.4", 58, 1572864), true, "Imlet 2.4 is ready to install", "You have 2.3 · 1.5 MB"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(UpdateModel::foundTitle(row.item, row.ready, "2.3"), row.title) << row.name;
        EXPECT_EQ(UpdateModel::foundSubtitle(row.item, "2.3", "57"), row.subtitle) << row.name;
    }
}

TEST(UpdateModelTest, DownloadProgressText)
{
    struct Row {
        quint64 received, expected;
        QString text;
    };
    // The percentage is rounded down and capped: one byte short of 1048576 is still 99%, although
    // its size already reads 1.0 MB, and twice the expected length stays at 100%. An expected
    // length of 0 gives no text, as there is nothing to divide by.
    const Row rows[] = {
        {1572864, 10485760, "15%  ·  1.5 MB of 10.0 MB"},
        {1048576, 1048576, "100%  ·  1.0 MB of 1.0 MB"},
        {2097152, 1048576, "100%  ·  2.0 MB of 1.0 MB"},
        {1048575, 1048576, "99%  ·  1.0 MB of 1.0 MB"},
        {500, 0, ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(UpdateModel::downloadText(row.received, row.expected), row.text) << row.text.toStdString();
}

TEST(UpdateModelTest, ScreensOfferTheirButtons)
{
    UpdateItem update = item("2.4", 58, 10);
    // Notes made of tags alone yield no lines, yet they count as notes here.
    update.releaseNotesHTML = "<p></p>";
    UpdateItem informational = item("3.0", 90, 0);
    informational.informationOnly = true;
    UpdateItem informationalWithLink = informational;
    // The address is the only difference between the two informational items, so it alone decides
    // whether Learn More is offered.
    informationalWithLink.infoURL = QUrl("https://imlet.example/3");
    struct Row {
        const char *name;
        UpdateModel::Screen screen;
        std::optional<UpdateItem> item;
        bool ready, hasUpdater;
        QString primary, secondary;
        bool skip, learnMore, toggle, notes;
    };
    // Skip, switch and notes belong to the found screen: the same update shows none of them while
    // downloading. An item for information only replaces Update with Close and drops Later.
    const Row rows[] = {
        {"found", UpdateModel::Screen::found, update, false, true, "Update", "Later", true, false, true, true},
        {"found, downloaded", UpdateModel::Screen::found, update, true, true, "Install & Restart", "Later", true, false, true, true},
        {"found without an updater has no switch", UpdateModel::Screen::found, update, false, false, "Update", "Later", true, false, false, true},
        {"information only", UpdateModel::Screen::found, informational, false, true, "Close", "", false, false, false, false},
        {"information only with a link", UpdateModel::Screen::found, informationalWithLink, false, true, "Close", "", false, true, false, false},
        {"checking", UpdateModel::Screen::checking, std::nullopt, false, true, "", "Cancel", false, false, false, false},
        {"downloading", UpdateModel::Screen::downloading, update, false, true, "", "Cancel", false, false, false, false},
        {"ready", UpdateModel::Screen::readyToInstall, std::nullopt, false, true, "Install & Restart", "Later", false, false, false, false},
        {"installing", UpdateModel::Screen::installing, std::nullopt, false, true, "", "", false, false, false, false},
    };
    for (const Row &row : rows) {
        // A new model for each row keeps the screen and item of one row from showing through in
        // the next.
        UpdateModel model("2.3", "57");
        model.setHasUpdater(row.hasUpdater);
        model.show(row.screen, row.item, row.ready);
        EXPECT_EQ(model.primaryTitle(), row.primary) << row.name;
        EXPECT_EQ(model.secondaryTitle(), row.secondary) << row.name;
        EXPECT_EQ(model.showsSkip(), row.skip) << row.name;
        EXPECT_EQ(model.showsLearnMore(), row.learnMore) << row.name;
        EXPECT_EQ(model.showsSwitch(), row.toggle) << row.name;
        EXPECT_EQ(model.hasNotes(), row.notes) << row.name << ": notes of only tags still show the box";
    }
}

TEST(UpdateModelTest, DownloadingTitleAndBar)
{
    UpdateModel model("2.3", "57");
    model.show(UpdateModel::Screen::downloading);
    EXPECT_EQ(model.title(), "Downloading Imlet");
    // -1 marks a bar without a known length, as opposed to 0 for one that hasn't moved.
    EXPECT_EQ(model.progress(), -1) << "no length yet: indeterminate";
    EXPECT_EQ(model.progressText(), "");
    // The version has blanks around it; the expected title keeps two before the number and none
    // after it.
    model.show(UpdateModel::Screen::downloading, item(" 2.4 ", 58, 10));
    EXPECT_EQ(model.title(), "Downloading Imlet  2.4");
    model.setExpected(100);
    // 150 of 100 would be 1.5, but the bar stops at 1.0.
    model.addReceived(150);
    EXPECT_EQ(model.progress(), 1.0);
    model.show(UpdateModel::Screen::extracting);
    // Moving on to extraction drops the full bar of the download; it is indeterminate again until
    // the first fraction arrives.
    EXPECT_EQ(model.progress(), -1);
    model.setExtraction(0.25);
    EXPECT_EQ(model.progress(), 0.25);
}

}
