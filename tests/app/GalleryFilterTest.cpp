/*
 * Checks how the gallery picks, orders and counts imlets, by running plain in-memory data through
 * the functions of Gallery and the keys of GalleryFilter. The fixture fills one GallerySource,
 * full, with own and received records, and most of its tests copy or edit that source to reach a
 * special case. Helpers turn filter results and chips into lists of strings, so one comparison
 * covers both membership and order. The two suites at the end need no source and check filter keys
 * and name comparison alone.
 */
#include "GalleryFilter.h"

#include <gtest/gtest.h>

namespace {

// The date is taken as text so that a test can pass one that does not parse. The id is new on each
// call, so sets such as running and sharedByMe have to be filled from the record itself.
ProjectRecord own(const QString &name, LaunchKind kind, const QString &updatedAt, bool favorite = false)
{
    ProjectRecord record;
    record.id = QUuid::createUuid();
    record.name = name;
    // Every own record gets the same target, so no result here can hinge on it.
    record.launch = {kind, QStringLiteral("/target"), {}};
    record.isFavorite = favorite;
    record.updatedAt = updatedAt;
    return record;
}

// The running flag is only half of what counts: the owner must also be listed in the source's
// online set.
ReceivedImlet received(const QString &name, const QString &owner, const QString &kind, bool running = false,
                       ReceivedImlet::State state = ReceivedImlet::State::available)
{
    ReceivedImlet item;
    item.ownerID = owner;
    item.info.id = QUuid::createUuid();
    item.info.name = name;
    item.info.kind = kind;
    item.info.isRunning = running;
    item.state = state;
    return item;
}

// Own A–E and received R1–R5: every rule of order, filter and count has a
// record here that it sorts, keeps or counts differently from the others.
class GalleryFilterTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture object and calls this for each test, so a test may change full
    // without spoiling the next one.
    void SetUp() override
    {
        A = own(u"A"_qs, LaunchKind::command, u"2024-01-03T10:00:00.000Z"_qs, true);
        B = own(u"B"_qs, LaunchKind::command, u"2024-01-01T10:00:00.000Z"_qs);
        C = own(u"C"_qs, LaunchKind::file, u"2024-01-05T10:00:00.000Z"_qs, true);
        D = own(u"D"_qs, LaunchKind::url, u"2024-01-04T10:00:00.000Z"_qs);
        E = own(u"E"_qs, LaunchKind::folder, u"yesterday"_qs);
        full.projects = {A, B, C, D, E};
        // B has the oldest readable date and is no favourite, so only its run can bring it to the
        // front.
        full.running = {B.id};
        full.hasCenter = true;
        full.sharedByMe = {A.id};
        // The list is not in the expected order, so a result that merely kept it would fail.
        full.received = {
            received(u"Notes 10"_qs, u"o1"_qs, u"App"_qs),
            received(u"notes 2"_qs, u"o1"_qs, u"Link"_qs),
            received(u"Zed demo"_qs, u"o1"_qs, u"App"_qs, true),
            received(u"Alpha"_qs, u"o2"_qs, u"Document"_qs, false, ReceivedImlet::State::unshared),
            received(u"Beta"_qs, u"o2"_qs, u"App"_qs, true),
        };
        // Zed demo belongs to o1 and counts as running. Beta is marked as running too, but its
        // owner o2 is not online, so it does not.
        full.online = {u"o1"_qs};
    }

    QStringList ownNames(const GallerySource &source, bool runningOnly, const GalleryFilter &filter) const
    {
        QStringList names;
        for (const ProjectRecord &record : Gallery::filteredProjects(source, runningOnly, filter))
            names << record.name;
        return names;
    }
    static QStringList sharedNames(const GallerySource &source, bool runningOnly, const GalleryFilter &filter)
    {
        QStringList names;
        for (const ReceivedImlet &item : Gallery::sharedWithMeItems(source, runningOnly, filter))
            names << item.info.name;
        return names;
    }
    // Joins title and count with a space, as in "Apps 6", so a wrong count, a missing chip and a
    // wrong order all show in one comparison.
    static QStringList chips(const GallerySource &source, bool runningOnly = false)
    {
        QStringList out;
        for (const GalleryChip &chip : Gallery::filterChips(source, runningOnly))
            out << QStringLiteral("%1 %2").arg(chip.title).arg(chip.count);
        return out;
    }

    ProjectRecord A, B, C, D, E;
    GallerySource full;
};

using Kind = GalleryFilter::Kind;

TEST_F(GalleryFilterTest, EachFilterKeepsAndOrdersOwnAndSharedImlets)
{
    struct Case {
        const char *catches;
        bool runningOnly;
        GalleryFilter filter;
        QStringList own;
        QStringList shared;
    };
    // Trace of the first row: B runs; C and A are favourites, 5 January before 3 January; D has a
    // readable date and E has none. Among the shared ones Zed demo leads, the unshared Alpha goes
    // last, and the three between sort by name.
    const Case cases[] = {
        {"running first, favourites by date, unparseable date last; shared by rank then numeric name", false,
         GalleryFilter::of(Kind::all), {u"B"_qs, u"C"_qs, u"A"_qs, u"D"_qs, u"E"_qs},
         {u"Zed demo"_qs, u"Beta"_qs, u"notes 2"_qs, u"Notes 10"_qs, u"Alpha"_qs}},
        {"running shared needs its owner online", false, GalleryFilter::of(Kind::running), {u"B"_qs},
         {u"Zed demo"_qs}},
        {"category matches the kind's title, any state", false, GalleryFilter::of(ImletCategory::document),
         {u"C"_qs}, {u"Alpha"_qs}},
        {"favourites are own only", false, GalleryFilter::of(Kind::favorites), {u"C"_qs, u"A"_qs}, {}},
        {"shared by me needs a permission", false, GalleryFilter::of(Kind::sharedByMe), {u"A"_qs}, {}},
        {"shared with me holds no own imlet", false, GalleryFilter::of(Kind::sharedWithMe), {},
         {u"Zed demo"_qs, u"Beta"_qs, u"notes 2"_qs, u"Notes 10"_qs, u"Alpha"_qs}},
        {"running page ignores the filter", true, GalleryFilter::of(Kind::favorites), {u"B"_qs}, {}},
        {"running page under all", true, GalleryFilter::of(Kind::all), {u"B"_qs}, {}},
    };
    // On the running page the own list comes down to B whatever the filter, and the shared list is
    // empty even though Zed demo runs.
    for (const Case &c : cases) {
        EXPECT_EQ(ownNames(full, c.runningOnly, c.filter), c.own) << c.catches;
        EXPECT_EQ(sharedNames(full, c.runningOnly, c.filter), c.shared) << c.catches;
    }
}

TEST_F(GalleryFilterTest, ChipsCountOwnAndSharedAndHideWhatIsNotInUse)
{
    // A snapshot taken without a center may still carry a received list:
    // it must not count.
    GallerySource noCenter = full;
    // sharedByMe and received stay filled, so only this flag can take the shared part away: All
    // drops from 10 to 5 and Running from 2 to 1.
    noCenter.hasCenter = false;
    GallerySource threeApps;
    // E is a folder and counts as an app, so these three make a single category.
    threeApps.projects = {A, B, E};
    threeApps.running = {B.id};
    GallerySource onlyShared = full;
    onlyShared.projects.clear();
    onlyShared.running.clear();
    onlyShared.sharedByMe.clear();
    struct Case {
        const char *catches;
        // A reference, not a copy: the named sources must outlive the table. The temporary
        // GallerySource{} in the last row lives as long as the array, because it is bound there by
        // brace initialisation.
        const GallerySource &source;
        bool runningOnly;
        QStringList chips;
    };
    // Trace of the first row: Apps 6 is A, B and E plus Notes 10, Zed demo and Beta; Documents 2
    // is C plus Alpha; Links 2 is D plus notes 2; Running 2 is B plus Zed demo.
    const Case cases[] = {
        {"everything", full, false,
         {u"All 10"_qs, u"Apps 6"_qs, u"Documents 2"_qs, u"Links 2"_qs, u"Favorites 2"_qs, u"Running 2"_qs,
          u"Shared by me 1"_qs, u"Shared with me 5"_qs}},
        {"no center: no shared counts or chips", noCenter, false,
         {u"All 5"_qs, u"Apps 3"_qs, u"Documents 1"_qs, u"Links 1"_qs, u"Favorites 2"_qs, u"Running 1"_qs}},
        {"one category in use gives no category chips", threeApps, false,
         {u"All 3"_qs, u"Favorites 1"_qs, u"Running 1"_qs}},
        {"no own imlet: no shared-with-me chip, All counts received", onlyShared, false,
         {u"All 5"_qs, u"Apps 3"_qs, u"Documents 1"_qs, u"Links 1"_qs, u"Running 1"_qs}},
        {"running page has none", full, true, {}},
        {"an empty store still has All", GallerySource{}, false, {u"All 0"_qs}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chips(c.source, c.runningOnly), c.chips) << c.catches;
}

TEST_F(GalleryFilterTest, FavoritesToStartAreStoppedFavouriteCommands)
{
    // C is a favourite file: nothing to start. A runs once started.
    ASSERT_EQ(Gallery::favoritesToStart(full).size(), 1);
    EXPECT_EQ(Gallery::favoritesToStart(full).first().id, A.id);
    // With A running as well, no stopped favourite command is left.
    full.running.insert(A.id);
    EXPECT_TRUE(Gallery::favoritesToStart(full).isEmpty());
}

TEST_F(GalleryFilterTest, EqualKeysAndUnreadableDatesKeepTheStoreOrder)
{
    // Nothing runs, nothing is a favourite and no date parses, so the sort has no key to tell
    // these records apart. A sort that is not stable could return another order.
    GallerySource source;
    const ProjectRecord first = own(u"first"_qs, LaunchKind::folder, u"not a date"_qs);
    const ProjectRecord second = own(u"second"_qs, LaunchKind::folder, u""_qs);
    const ProjectRecord third = own(u"third"_qs, LaunchKind::folder, u"also not"_qs);
    source.projects = {first, second, third};
    EXPECT_EQ(ownNames(source, false, GalleryFilter::of(Kind::all)),
              (QStringList{u"first"_qs, u"second"_qs, u"third"_qs}));
}

TEST_F(GalleryFilterTest, OfflineRunningSharedItemIsNeitherRunningNorFirst)
{
    GallerySource source = full;
    // Without its owner online Zed demo loses its lead and falls back into name order, after Notes
    // 10 but still before the unshared Alpha. The running count is then B alone.
    source.online.clear();
    EXPECT_TRUE(sharedNames(source, false, GalleryFilter::of(Kind::running)).isEmpty());
    EXPECT_EQ(sharedNames(source, false, GalleryFilter::of(Kind::all)),
              (QStringList{u"Beta"_qs, u"notes 2"_qs, u"Notes 10"_qs, u"Zed demo"_qs, u"Alpha"_qs}));
    EXPECT_TRUE(chips(source).contains(u"Running 1"_qs));
}

TEST(GalleryFilterKeyTest, KeysRoundTripAndRejectEverythingElse)
{
    const GalleryFilter filters[] = {
        GalleryFilter::of(Kind::all),          GalleryFilter::of(Kind::running),
        GalleryFilter::of(Kind::favorites),    GalleryFilter::of(Kind::sharedByMe),
        GalleryFilter::of(Kind::sharedWithMe), GalleryFilter::of(ImletCategory::app),
        GalleryFilter::of(ImletCategory::document), GalleryFilter::of(ImletCategory::link),
    };
    // Two filters that shared a key would read back as the same one, so the round trip also proves
    // the keys distinct.
    for (const GalleryFilter &filter : filters)
        EXPECT_EQ(GalleryFilter::fromKey(filter.key()), filter) << filter.key().toStdString();
    // Keys match exactly: the list tries a capital letter, a prefix with nothing after it, an
    // unknown category, a trailing space and an incomplete name.
    for (const char *bad : {"", "All", "category.", "category.Apps", "category.app ", "shared"})
        EXPECT_FALSE(GalleryFilter::fromKey(QString::fromLatin1(bad))) << bad;
    // Categories differ by what they carry; other kinds ignore it.
    EXPECT_NE(GalleryFilter::of(ImletCategory::app), GalleryFilter::of(ImletCategory::link));
    EXPECT_EQ((GalleryFilter{Kind::all, ImletCategory::link}), GalleryFilter::of(Kind::all));
}

TEST(GalleryNamesTest, NamesCompareDigitRunsByValueAndIgnoreCase)
{
    struct Case {
        const char *catches;
        QString a;
        QString b;
        int sign;
    };
    const Case cases[] = {
        {"2 before 10 though '1' < '2'", u"notes 2"_qs, u"Notes 10"_qs, -1},
        {"case does not put capitals first", u"beta"_qs, u"Alpha"_qs, 1},
        {"longer digit runs still by value", u"v9"_qs, u"v100"_qs, -1},
        {"case alone is no difference", u"ABC"_qs, u"abc"_qs, 0},
    };
    for (const Case &c : cases) {
        const int got = Gallery::compareNames(c.a, c.b);
        // Only the sign is compared, as callers may not rely on the size: a result of -7 gives 0 -
        // 1 = -1.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.catches;
    }
}

} // namespace
