/*
 * Checks how LinkRouter sorts launch arguments and reports them. The parameterised half feeds
 * single strings to parse and compares the kind, the id and the unchanged text. The fixture half
 * connects the router's signals to one string list, sends arguments through openArguments for the
 * program's own launch or receiveHandOff for a second launch, and compares the list with the
 * expected lines, so order and silence are checked along with content. Connect links take a
 * detour: they wait inside the router until setSharingAvailable is called.
 */
#include "LinkRouter.h"

#include "UuidText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Kind = LinkRouter::Link::Kind;

// The same id in two spellings: capitals here, lower case in kUuid. Comparing a parsed link with
// kUuid therefore checks the value of the id and not its letter case. The routing tests also
// expect this spelling back from uuidText, so that function has to give capitals with hyphens and
// no braces.
const char *const kId = "6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B";
const QUuid kUuid = QUuid::fromString(QStringLiteral("{6f1a2b3c-4d5e-4f60-8a7b-9c0d1e2f3a4b}"));

struct ParseRow {
    const char *name;
    QString argument;
    Kind kind;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseRow. A failing row is then printed by its name rather than as raw bytes.
void PrintTo(const ParseRow &row, std::ostream *os)
{
    *os << row.name;
}

// Joins the parts with nothing added between them, so a row has to write its own slashes, braces
// or spaces around the id.
QString withId(const char *before, const char *after = "")
{
    return QString::fromUtf8(before) + QString::fromUtf8(kId) + QString::fromUtf8(after);
}

class LinkParse : public ::testing::TestWithParam<ParseRow>
{
};

TEST_P(LinkParse, ReadsOnlyImletLinksWithAnId)
{
    const ParseRow &row = GetParam();
    const LinkRouter::Link link = LinkRouter::parse(row.argument);
    EXPECT_EQ(link.kind, row.kind);
    // Start and Open are the kinds that carry an id. An Unreadable link must give the null id,
    // even where most of a good id was there to read.
    if (row.kind == Kind::Start || row.kind == Kind::Open)
        EXPECT_EQ(link.id, kUuid);
    else
        EXPECT_TRUE(link.id.isNull());
    // Whatever is passed on goes out as it was written.
    EXPECT_EQ(link.text, row.argument);
}

INSTANTIATE_TEST_SUITE_P(
    LinkRouter, LinkParse,
    ::testing::Values(
        ParseRow{"start_upper_case_id", withId("imlet://start/"), Kind::Start},
        ParseRow{"open_lower_case_id", withId("imlet://open/").toLower(), Kind::Open},
        ParseRow{"trailing_slash", withId("imlet://start/", "/"), Kind::Unreadable},
        ParseRow{"query_after_id", withId("imlet://open/", "?from=menu"), Kind::Unreadable},
        ParseRow{"fragment_after_id", withId("imlet://open/", "#top"), Kind::Unreadable},
        ParseRow{"junk_folder_before_the_id", withId("imlet://start/launcher/"), Kind::Unreadable},
        ParseRow{"braced_id", withId("imlet://start/{", "}"), Kind::Unreadable},
        ParseRow{"id_one_digit_short", withId("imlet://start/").chopped(1), Kind::Unreadable},
        ParseRow{"id_without_hyphens", withId("imlet://open/").remove(u'-'), Kind::Unreadable},
        ParseRow{"something_after_the_id", withId("imlet://start/", "/extra"), Kind::Unreadable},
        ParseRow{"no_id", QStringLiteral("imlet://start/"), Kind::Unreadable},
        ParseRow{"no_path", QStringLiteral("imlet://open"), Kind::Unreadable},
        ParseRow{"space_inside", withId("imlet://start/", " x"), Kind::Unreadable},
        ParseRow{"host_stop", withId("imlet://stop/"), Kind::None},
        ParseRow{"host_opened", withId("imlet://opened/"), Kind::None},
        ParseRow{"host_in_capitals", withId("imlet://START/"), Kind::None},
        ParseRow{"host_with_user", withId("imlet://me@start/"), Kind::None},
        ParseRow{"host_with_port", withId("imlet://open:80/"), Kind::None},
        ParseRow{"scheme_in_capitals", withId("IMLET://start/"), Kind::None},
        ParseRow{"scheme_imlets", withId("imlets://start/"), Kind::None},
        ParseRow{"web_address", withId("https://start/"), Kind::None},
        ParseRow{"file_address", withId("file:///start/"), Kind::None},
        ParseRow{"one_slash", withId("imlet:/start/"), Kind::None},
        ParseRow{"no_slashes", withId("imlet:start/"), Kind::None},
        ParseRow{"space_before", withId(" imlet://start/"), Kind::None},
        ParseRow{"autostart_flag", QStringLiteral("--autostart"), Kind::None},
        ParseRow{"file_path", QStringLiteral("/home/me/notes.txt"), Kind::None},
        ParseRow{"empty", QString(), Kind::None},
        ParseRow{"connect_link", QStringLiteral("imlet://connect/Ab3_x?ticket=Q%2Bz#me"), Kind::Connect},
        ParseRow{"connect_without_path", QStringLiteral("imlet://connect"), Kind::Connect},
        ParseRow{"connect_in_capitals", QStringLiteral("imlet://CONNECT/abc"), Kind::None}),
    [](const auto &info) { return std::string(info.param.name); });

// Records every request in one list, in the order they come.
class LinkRouterTest : public ::testing::Test
{
protected:
    // Connected before a test sends anything, since a signal emitted without a slot is lost. The
    // leading word names the signal, which lets one list comparison check signal, payload and
    // order together.
    void SetUp() override
    {
        QObject::connect(&router, &LinkRouter::startRequested, [this](const QUuid &id) { log << "start " + uuidText(id); });
        QObject::connect(&router, &LinkRouter::openRequested, [this](const QUuid &id) { log << "open " + uuidText(id); });
        QObject::connect(&router, &LinkRouter::unreadableLinkReceived,
                         [this](const QString &link) { log << "unreadable " + link; });
        QObject::connect(&router, &LinkRouter::connectLinkReceived,
                         [this](const QString &link) { log << "connect " + link; });
        QObject::connect(&router, &LinkRouter::reopenRequested, [this] { log << QStringLiteral("reopen"); });
    }

    LinkRouter router;
    QStringList log;
};

TEST_F(LinkRouterTest, RoutesLaunchesAndHandOffs)
{
    // This link keeps the capitals and the next one is all lower case, yet both are expected back
    // in the spelling of kId, because the log is written from the parsed QUuid.
    const QString start = withId("imlet://start/");
    const QString open = withId("imlet://open/").toLower();
    const QString id = QString::fromUtf8(kId);
    struct Row {
        const char *name;
        bool handOff;
        QStringList arguments;
        QStringList expected;
    };
    // A hand-off reopens when it brings neither an Imlet link nor --autostart, as with an empty
    // list or a file path. An unreadable link still counts as a link: it is reported, and no
    // reopen follows.
    const Row rows[] = {
        {"own launch without arguments does not reopen", false, {}, {}},
        {"own login-item launch", false, {QStringLiteral("--autostart")}, {}},
        {"own launch with links, in order", false, {open, start}, {"open " + id, "start " + id}},
        {"plain second launch reopens", true, {}, {QStringLiteral("reopen")}},
        {"second login-item launch stays quiet", true, {QStringLiteral("--autostart")}, {}},
        {"second launch with a link does only the link", true, {start}, {"start " + id}},
        {"second launch with an outdated launcher link", true, {QStringLiteral("imlet://open/x")},
         {QStringLiteral("unreadable imlet://open/x")}},
        {"second launch with a file still brings Imlet back", true, {QStringLiteral("/home/me/a.txt")},
         {QStringLiteral("reopen")}},
        {"others passed over beside a link", true, {QStringLiteral("https://example.com/"), open},
         {"open " + id}},
    };
    // One router serves the whole table, so a row also fails if an earlier one left something
    // behind in it.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        log.clear();
        if (row.handOff)
            router.receiveHandOff(row.arguments);
        else
            router.openArguments(row.arguments);
        EXPECT_EQ(log, row.expected);
    }
}

TEST_F(LinkRouterTest, KeepsOnlyTheNewestConnectLinkUntilSharingExists)
{
    // The two links arrive by different ways, own launch and hand-off, and still compete for one
    // place: the second replaces the first, and neither is signalled yet.
    router.openArguments({QStringLiteral("imlet://connect/first")});
    router.receiveHandOff({QStringLiteral("imlet://connect/second")});
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(router.keptConnectLink(), QStringLiteral("imlet://connect/second"));

    router.setSharingAvailable();
    EXPECT_EQ(log, QStringList{QStringLiteral("connect imlet://connect/second")});
    EXPECT_TRUE(router.keptConnectLink().isEmpty());

    // The kept link goes out once; later links go straight out.
    log.clear();
    // Nothing is kept at this point, so the repeated call must add no line; the list compared
    // below holds the third link alone.
    router.setSharingAvailable();
    router.receiveHandOff({QStringLiteral("imlet://connect/third")});
    EXPECT_EQ(log, QStringList{QStringLiteral("connect imlet://connect/third")});
}

} // namespace
