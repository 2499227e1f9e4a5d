/*
 * Runs ConnectionStore over a real sharing.json in a temporary folder and checks both the data in
 * memory and the file left on disk. The fixture hands the store its folder, clock and permission
 * level, so a test sets up a document, opens a store, calls it and reads the file back with
 * onDisk(). Spies are connected after opening and before the call under test. The signal
 * accessChanged marks changes that matter to access, changed covers saved ones more broadly, and
 * an unchanged inode is taken as the sign that no new file was put in place.
 */
#include "ConnectionStore.h"

#include "FullSharingFile.h"

#include "UuidText.h"
#include "support/WithoutPermissionOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using State = Connection::State;

const QString kAnn = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kBo = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString kCy = QStringLiteral("11111111111111111111111111111111");
const QUuid kNotes = QUuid(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
const QUuid kSite = QUuid(QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001"));
// The time in keptName() is this moment written out, so the two have to be changed together. It
// has no milliseconds, which lets dates derived from it survive a save unchanged.
const QDateTime kStart(QDate(2026, 12, 31), QTime(20, 44, 55), Qt::UTC);

// Two calls with the same arguments give equal values, which lets tests compare a saved connection
// with a freshly made one.
Connection person(const QString &id, State state = State::connected)
{
    Connection c;
    c.id = id;
    c.name = QStringLiteral("Person ") + id.left(4);
    c.mac = QStringLiteral("Studio");
    c.signingKey = QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=");
    c.state = state;
    c.addedAt = kStart.addDays(-30);
    return c;
}

// Offers differ in their id alone, so a comparison of offers is in effect a comparison of ids
// unless a test changes a field. The values are given by position and depend on the field order of
// SharedImletInfo.
SharedImletInfo offerOf(const QUuid &id)
{
    return {id, QStringLiteral("Notes"), QStringLiteral("Where notes live"), QStringLiteral("App"), true, false,
            std::nullopt, std::nullopt};
}

// The imlet decides the kind of invite: with one the ticket is reusable, without one it connects a
// single person. The ticket has no link until a test sets it.
PairingTicket ticket(const QString &id, const QDateTime &createdAt, const std::optional<QUuid> &imlet = {})
{
    PairingTicket t;
    t.id = id;
    t.secret = QStringLiteral("BAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQ=");
    t.createdAt = createdAt;
    t.imletID = imlet;
    t.isReusable = imlet.has_value();
    t.connectsOne = !imlet.has_value();
    return t;
}

// The order is kept, so comparisons of these lists also check the order of the tickets.
QStringList ids(const QList<PairingTicket> &tickets)
{
    QStringList out;
    for (const PairingTicket &t : tickets)
        out.append(t.id);
    return out;
}

// GoogleTest makes a new fixture object for each test, and with it a new temporary directory. A
// store from open() holds lambdas that point back at this object, so it must not outlive the test.
class ConnectionStoreTest : public ::testing::Test
{
protected:
    // Only the parent directory exists at the start. This folder is left out until a test or the
    // store creates it.
    QString folder() const { return m_dir.path() + QStringLiteral("/Imlet"); }
    QString file() const { return folder() + QStringLiteral("/sharing.json"); }
    QString keptName() const { return file() + QStringLiteral(".unreadable-20261231T204455Z"); }

    // The lambdas read m_level and m_now whenever they are called, so a test can move the clock or
    // change the level after the store is open.
    std::unique_ptr<ConnectionStore> open()
    {
        ConnectionStore::Profile profile{[] { return QStringLiteral("own-id"); }, [this] { return m_level; },
                                         [] { return true; }, {}, {}};
        return std::make_unique<ConnectionStore>(profile, folder(), [this] { return m_now; });
    }

    // Writes the document as the file and opens a store over it.
    std::unique_ptr<ConnectionStore> openWith(const SharingFile &document)
    {
        // The encoded document is dereferenced directly, so it has to be one that encode()
        // accepts.
        writeFile(*document.encode());
        return open();
    }

    // A failed ASSERT_TRUE leaves this helper but not the calling test, which then goes on with
    // the file as it was.
    void writeFile(const QByteArray &bytes)
    {
        QDir().mkpath(folder());
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // A file that cannot be opened reads as empty bytes, the same as an empty file.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // When the file does not decode, the failure is recorded and an empty document returned, so
    // the calling test carries on to its other checks.
    SharingFile onDisk() const
    {
        const auto decoded = SharingFile::decode(read(file()));
        EXPECT_TRUE(decoded) << "the saved file does not read back";
        return decoded.value_or(SharingFile());
    }

    // lstat looks at a link itself and not at its target. A missing file gives 0, so two missing
    // files would compare equal.
    static ino_t inode(const QString &path)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }

    // The result includes the file type. Callers mask it with 07777 to compare permissions, or
    // pass it whole to S_ISLNK and its relatives. A missing file gives 0.
    static mode_t mode(const QString &path)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
    }

    QTemporaryDir m_dir;
    QDateTime m_now = kStart;
    SharePermission m_level = SharePermission::openAndStart;
};

// The file

TEST_F(ConnectionStoreTest, AMissingFolderStartsEmptyAndIsMadePrivateOnTheFirstSave)
{
    // A umask of 022 would let the group and others read new files, so the strict modes checked
    // below must come from the store itself. The umask belongs to the whole process and is put
    // back as soon as the save is done.
    const mode_t old = ::umask(022);
    auto store = open();
    EXPECT_EQ(store->data(), SharingFile());
    // Opening a store creates nothing. The folder appears with the first change that is saved.
    EXPECT_FALSE(QFileInfo::exists(folder()));

    store->makeTicket(std::nullopt);
    ::umask(old);
    EXPECT_EQ(mode(folder()) & 07777, 0700u);
    EXPECT_EQ(mode(file()) & 07777, 0600u);
    EXPECT_EQ(onDisk(), store->data());
    // A missing file does not count as an unreadable one, so nothing is kept aside.
    EXPECT_FALSE(QFileInfo::exists(keptName()));
}

TEST_F(ConnectionStoreTest, TimesAreSavedInWholeSeconds)
{
    // The milliseconds are cut off and not rounded: 55.589 seconds are saved as 55, where rounding
    // would give 56.
    m_now = kStart.addMSecs(589);
    auto store = open();
    store->makeTicket(std::nullopt);
    EXPECT_TRUE(read(file()).contains("\"2026-12-31T20:44:55Z\""));
    EXPECT_EQ(onDisk().tickets.at(0).createdAt, kStart);
}

TEST_F(ConnectionStoreTest, AReadableFileIsLoadedAndNotRewrittenByLoading)
{
    SharingFile document;
    document.connections.append(person(kAnn));
    document.tickets.append(ticket(QStringLiteral("t1"), kStart.addDays(-1)));
    auto store = openWith(document);
    EXPECT_EQ(store->data(), document);
    // Loading must leave the file in place, so its inode is compared around a second opening.
    const ino_t before = inode(file());
    auto again = open();
    EXPECT_EQ(inode(file()), before);
}

TEST_F(ConnectionStoreTest, AFullFileIsSavedAsTheSameJsonValueInPrivate)
{
    writeFile(kFullSharingFile);
    ::chmod(QFile::encodeName(file()).constData(), 0644);
    auto store = open();
    store->save(false);
    // Comparing parsed objects ignores the order of keys and the spacing, so only a lost or
    // altered value makes this fail.
    EXPECT_EQ(QJsonDocument::fromJson(read(file())).object(), QJsonDocument::fromJson(kFullSharingFile).object());
    EXPECT_EQ(mode(file()) & 07777, 0600u);
    // No date anywhere in the file may have a fraction of a second before its Z.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("\\d\\.\\d+Z")).match(QString::fromUtf8(read(file()))).hasMatch());
    EXPECT_FALSE(QFileInfo::exists(keptName()));
}

// The mode is set on the file before the store opens. The default leaves the file readable, so
// that the bytes alone make it fail to load.
struct UnreadableRow {
    const char *name;
    QByteArray bytes;
    mode_t mode = 0600;
};

void PrintTo(const UnreadableRow &row, std::ostream *os)
{
    *os << row.name;
}

// Adding WithParamInterface to the fixture gives the parameterised test the helpers of
// ConnectionStoreTest.
class UnreadableFile : public ConnectionStoreTest, public ::testing::WithParamInterface<UnreadableRow>
{
};

TEST_P(UnreadableFile, IsKeptAsideBeforeTheFirstSave)
{
    writeFile(GetParam().bytes);
    ::chmod(QFile::encodeName(file()).constData(), GetParam().mode);
    // These are declared outside the lambda because the store is gone by the time they are
    // checked.
    std::optional<SharingFile> loaded;
    QList<QStringList> kept;
    // A mode of 0 stops reading only for a process that cannot override file permissions, which
    // the row "permission_denied" depends on.
    withoutPermissionOverride([&] {
        auto store = open();
        loaded = store->data();
        // Connecting after open() is early enough, because the signal comes with the first save
        // and not with loading.
        QObject::connect(store.get(), &ConnectionStore::unreadableFileKept,
                         [&](const QString &path, const QString &notice) { kept.append({path, notice}); });
        store->setAcceptsFeedback(true, kNotes);
        // Only the first save moves a file aside.
        store->setAcceptsFeedback(true, kSite);
    });

    // An unreadable file is not loaded in part: the store starts with an empty document.
    EXPECT_EQ(loaded, SharingFile());
    ::chmod(QFile::encodeName(keptName()).constData(), 0600);
    // The file is moved with its mode unchanged, so it was given mode 0600 just above to let this
    // read succeed even for the row with mode 0.
    EXPECT_EQ(read(keptName()), GetParam().bytes);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.at(0).at(0), keptName());
    EXPECT_TRUE(kept.at(0).at(1).contains(keptName()));
    // Both changes are in the new file, the one that caused the move and the one after it.
    EXPECT_EQ(onDisk().feedback, (QStringList{uuidText(kNotes), uuidText(kSite)}));
    EXPECT_EQ(mode(file()) & 07777, 0600u);
}

// Supplies the other lists as empty, so the connection passed in is the part that varies.
QByteArray fileWith(const QByteArray &connection)
{
    return R"({"connections": [)" + connection + R"(], "removed": [], "shares": {}, "received": [], "tickets": []})";
}

// A complete connection, from which the rows below take their variants by replacing a piece of its
// text.
const QByteArray kConnection = R"({"id": "a", "name": "Ann", "mac": "Studio", "signingKey": "", "agreementKey": "",
    "state": "connected", "addedAt": "2025-03-14T09:26:53Z", "addresses": []})";

// A missing list, an unknown state and a date with a fraction or without a zone are each enough to
// make the whole file unreadable. Replacing "53Z" by "53.250Z", for example, gives the fractional
// date. The last row leaves the bytes alone and fails through its mode of 0.
INSTANTIATE_TEST_SUITE_P(
    ConnectionStore, UnreadableFile,
    ::testing::Values(
        UnreadableRow{"no_tickets", R"({"connections": [], "removed": [], "shares": {}, "received": []})"},
        UnreadableRow{"unknown_state", fileWith(QByteArray(kConnection).replace("\"connected\"", "\"paused\""))},
        UnreadableRow{"fractional_date", fileWith(QByteArray(kConnection).replace("53Z", "53.250Z"))},
        UnreadableRow{"zoneless_date", fileWith(QByteArray(kConnection).replace("53Z", "53"))},
        UnreadableRow{"truncated", fileWith(kConnection).left(120)},
        UnreadableRow{"permission_denied", fileWith(kConnection), 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody does here,
// so a store that simply opened the path would hang this test.
TEST_F(ConnectionStoreTest, AFifoAtTheFileIsKeptAsideWithoutWaitingForAWriter)
{
    QDir().mkpath(folder());
    ASSERT_EQ(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
    auto store = open();
    EXPECT_EQ(store->data(), SharingFile());
    store->makeTicket(std::nullopt);
    // The FIFO itself now carries the kept name, and a regular file has taken its old place.
    EXPECT_TRUE(S_ISFIFO(mode(keptName())));
    EXPECT_TRUE(S_ISREG(mode(file())));
    EXPECT_EQ(onDisk().tickets.size(), 1);
}

TEST_F(ConnectionStoreTest, ALinkToAReadableFileIsFollowedAndStaysALink)
{
    SharingFile document;
    document.connections.append(person(kAnn));
    const QString elsewhere = m_dir.path() + QStringLiteral("/kept/sharing.json");
    QDir().mkpath(QFileInfo(elsewhere).path());
    {
        // The extra block closes the file, and so flushes its bytes, before the store reads it.
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*document.encode());
    }
    QDir().mkpath(folder());
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(file()).constData()), 0);

    auto store = open();
    EXPECT_EQ(store->data(), document);
    store->approve(kAnn); // nothing to do
    // The save has to go through the link to the target. Replacing the link with a regular file
    // would leave the target with the old connection, which the checks below would show.
    store->remove(kAnn);
    EXPECT_TRUE(S_ISLNK(mode(file())));
    const auto saved = SharingFile::decode(read(elsewhere));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->connections.isEmpty());
    EXPECT_EQ(saved->removed.size(), 1);
}

TEST_F(ConnectionStoreTest, ALinkToAFifoIsKeptAsideAsALink)
{
    const QString fifo = m_dir.path() + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(folder());
    ASSERT_EQ(::symlink(QFile::encodeName(fifo).constData(), QFile::encodeName(file()).constData()), 0);
    auto store = open();
    EXPECT_EQ(store->data(), SharingFile());
    store->makeTicket(std::nullopt);
    // Here the link is what moves: it stands under the kept name, while the FIFO it points to
    // stays where it was. This relies on mode() not following links.
    EXPECT_TRUE(S_ISLNK(mode(keptName())));
    EXPECT_TRUE(S_ISFIFO(mode(fifo)));
    EXPECT_TRUE(S_ISREG(mode(file())));
}

TEST_F(ConnectionStoreTest, AnUnreadableFileThatCannotBeMovedAsideIsNeverWrittenOver)
{
    // This is well-formed JSON with a state the decoder does not know, so it holds a person's data
    // that must not be lost.
    const QByteArray bytes = fileWith(QByteArray(kConnection).replace("\"connected\"", "\"paused\""));
    writeFile(bytes);
    int accessChanges = 0;
    int kept = 0;
    qsizetype tickets = 0;
    withoutPermissionOverride([&] {
        auto store = open();
        QObject::connect(store.get(), &ConnectionStore::accessChanged, [&] { ++accessChanges; });
        QObject::connect(store.get(), &ConnectionStore::unreadableFileKept, [&] { ++kept; });
        ::chmod(QFile::encodeName(folder()).constData(), 0500);
        // The folder has mode 0500 during this call, which forbids renaming or creating files in
        // it, so the old file cannot be moved aside.
        store->makeTicket(std::nullopt);
        ::chmod(QFile::encodeName(folder()).constData(), 0700);
        // Later saves of this launch write nothing either, though they could.
        store->makeTicket(std::nullopt);
        // The changes still count in memory: both tickets are there although neither reached the
        // disk.
        tickets = store->data().tickets.size();
    });

    EXPECT_EQ(read(file()), bytes);
    // The original is the one file left, with no kept copy beside it.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"sharing.json"});
    EXPECT_EQ(kept, 0);
    EXPECT_EQ(accessChanges, 2); // the server still hears of the change
    EXPECT_EQ(tickets, 2);
}

TEST_F(ConnectionStoreTest, AKeptFileIsNeverReplacedByAnotherInTheSameSecond)
{
    // Neither text is JSON, so both files count as unreadable. The clock stands still and a new
    // store is opened for the second, so both want the same kept name, and the second gets "-2"
    // added.
    writeFile("first");
    open()->makeTicket(std::nullopt);
    writeFile("second");
    open()->makeTicket(std::nullopt);
    EXPECT_EQ(read(keptName()), QByteArray("first"));
    EXPECT_EQ(read(keptName() + QStringLiteral("-2")), QByteArray("second"));
}

// Tickets

TEST_F(ConnectionStoreTest, APersonalInviteConnectsOneAndAnImletInviteAdmitsMany)
{
    auto store = open();
    QSignalSpy access(store.get(), &ConnectionStore::accessChanged);
    const PairingTicket personal = store->makeTicket(std::nullopt);
    EXPECT_EQ(personal.isReusable, false);
    EXPECT_EQ(personal.connectsOne, true);
    EXPECT_FALSE(personal.imletID);
    // The id is a UUID in lower case, unlike the form uuidText gives for imlets.
    EXPECT_EQ(personal.id, personal.id.toLower());
    EXPECT_TRUE(parseUuid(personal.id));
    // The secret is Base64 text that decodes to 32 bytes.
    EXPECT_EQ(QByteArray::fromBase64(personal.secret.toLatin1()).size(), 32);

    const PairingTicket offered = store->makeTicket(offerOf(kNotes));
    EXPECT_EQ(offered.isReusable, true);
    EXPECT_EQ(offered.connectsOne, false);
    EXPECT_EQ(offered.imletID, kNotes);
    EXPECT_NE(offered.secret, personal.secret);
    EXPECT_EQ(access.count(), 2);
    // New tickets go to the end of the list, and they compare equal after a round trip through the
    // file.
    EXPECT_EQ(onDisk().tickets, (QList<PairingTicket>{personal, offered}));
}

TEST_F(ConnectionStoreTest, MakingAnInviteDropsExpiredTicketsWithoutEndingThem)
{
    SharingFile document;
    // Seven days are 7 * 86400 = 604800 seconds. A ticket exactly that old has expired, while one
    // of 604799 seconds is still live.
    document.tickets = {ticket(QStringLiteral("seven-days"), kStart.addSecs(-604800)),
                        ticket(QStringLiteral("a-second-short"), kStart.addSecs(-604799))};
    auto store = openWith(document);
    // liveTickets() filters by age without removing anything. The expired ticket leaves the list
    // when the next one is made.
    EXPECT_EQ(ids(store->liveTickets()), QStringList{"a-second-short"});
    QSignalSpy ended(store.get(), &ConnectionStore::ticketEnded);
    const PairingTicket made = store->makeTicket(std::nullopt);
    EXPECT_EQ(ids(store->data().tickets), (QStringList{"a-second-short", made.id}));
    // Dropping an expired ticket this way is silent, in contrast to endTickets(), which reports
    // expired ones too.
    EXPECT_EQ(ended.count(), 0);
}

TEST_F(ConnectionStoreTest, EndingPersonalInvitesReportsEachOneExpiredIncluded)
{
    SharingFile document;
    document.tickets = {ticket(QStringLiteral("old"), kStart.addDays(-9)),
                        ticket(QStringLiteral("notes"), kStart.addDays(-1), kNotes),
                        ticket(QStringLiteral("new"), kStart.addDays(-1))};
    auto store = openWith(document);
    QStringList reported;
    QObject::connect(store.get(), &ConnectionStore::ticketEnded, [&](const PairingTicket &t) { reported.append(t.id); });
    QSignalSpy access(store.get(), &ConnectionStore::accessChanged);

    // Passing no imlet selects the personal invites. The ticket for kNotes stays, and
    // accessChanged comes once for the call although two tickets end.
    store->endTickets(std::nullopt);
    EXPECT_EQ(reported, (QStringList{"old", "new"}));
    EXPECT_EQ(ids(onDisk().tickets), QStringList{"notes"});
    EXPECT_EQ(access.count(), 1);

    const ino_t before = inode(file());
    // No ticket belongs to kSite, so the call neither saves nor signals.
    store->endTickets(kSite);
    EXPECT_EQ(inode(file()), before);
    EXPECT_EQ(access.count(), 1);
}

TEST_F(ConnectionStoreTest, TheLatestTicketHasALinkAndIsReusable)
{
    const InviteLink link{QStringLiteral("https://invite.example/i/abc#k"), std::nullopt, std::nullopt};
    SharingFile document;
    PairingTicket first = ticket(QStringLiteral("first"), kStart.addDays(-2), kNotes);
    first.link = link;
    PairingTicket tie = ticket(QStringLiteral("tie"), kStart.addDays(-2), kNotes);
    tie.link = link;
    PairingTicket unlinked = ticket(QStringLiteral("unlinked"), kStart.addDays(-1), kNotes);
    PairingTicket single = ticket(QStringLiteral("single"), kStart.addDays(-1), kNotes);
    single.link = link;
    single.isReusable = false;
    PairingTicket expired = ticket(QStringLiteral("expired"), kStart.addDays(-8), kNotes);
    expired.link = link;
    // The entries fail for different reasons: one is 8 days old, one has no link and one is not
    // reusable. That leaves "first" and "tie", made at the same moment, and the earlier one in the
    // list wins.
    document.tickets = {expired, first, tie, unlinked, single};
    auto store = openWith(document);

    EXPECT_EQ(store->latestTicket(kNotes)->id, QStringLiteral("first"));
    EXPECT_FALSE(store->latestTicket(std::nullopt));
    // With a link, "unlinked" qualifies as well, and being a day younger it overtakes "first".
    store->setLink(link, QStringLiteral("unlinked"));
    EXPECT_EQ(store->latestTicket(kNotes)->id, QStringLiteral("unlinked"));
    // Setting a link changes the ticket where it stands, so it is still at index 3.
    EXPECT_EQ(onDisk().tickets.at(3).link, link);
}

TEST_F(ConnectionStoreTest, LinkingAnUnknownTicketSavesNothing)
{
    auto store = open();
    QSignalSpy changed(store.get(), &ConnectionStore::changed);
    store->setLink({QStringLiteral("u"), std::nullopt, std::nullopt}, QStringLiteral("nope"));
    // The unknown id stops the call before any save, so not even the file is created.
    EXPECT_FALSE(QFileInfo::exists(file()));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ConnectionStoreTest, APendingJoinSetTwiceIsSavedOnceAndTheLastRemovalDropsTheMap)
{
    auto store = open();
    QSignalSpy access(store.get(), &ConnectionStore::accessChanged);
    ProfileInvite card(QStringLiteral("Bo"), QStringLiteral("Laptop"), std::nullopt, std::nullopt,
                       QStringLiteral("AgI="), std::nullopt);
    card.ticketID = QStringLiteral("t");
    store->setPendingJoin(card, kBo);
    const ino_t first = inode(file());
    // Setting an equal card again is recognised as no change, so the file is not replaced.
    store->setPendingJoin(card, kBo);
    EXPECT_EQ(inode(file()), first);
    EXPECT_EQ(store->pendingJoin(kBo), card);

    store->setPendingJoin(std::nullopt, kBo);
    // Once the last join is gone the key itself leaves the JSON, instead of staying with an empty
    // object.
    EXPECT_FALSE(QJsonDocument::fromJson(read(file())).object().contains(QLatin1String("pendingJoins")));
    EXPECT_EQ(access.count(), 0);
}

// People and shares

TEST_F(ConnectionStoreTest, RemovingAPersonForgetsThemEverywhereButKeepsThemRecognisable)
{
    SharingFile document;
    Connection ann = person(kAnn);
    ann.isNew = true;
    // An older entry for the same person already stands in removed. Its different name and state
    // show which of the two survives.
    Connection olderAnn = person(kAnn, State::waiting);
    olderAnn.name = QStringLiteral("Ann, long ago");
    document.connections = {person(kBo), ann};
    document.removed = {olderAnn};
    document.shares[uuidText(kNotes)] = {{kAnn, "open"}};
    document.shares[uuidText(kSite)] = {{kAnn, "openAndStart"}, {kBo, "open"}};
    ReceivedImlet fromAnn{kAnn, offerOf(kNotes), ReceivedImlet::State::available, kStart};
    ReceivedImlet fromBo{kBo, offerOf(kNotes), ReceivedImlet::State::available, kStart};
    document.received = {fromAnn, fromBo};
    document.tickets = {ticket(QStringLiteral("personal"), kStart.addDays(-1)),
                        ticket(QStringLiteral("notes"), kStart.addDays(-9), kNotes)};
    document.pendingJoins =
        QMap<QString, ProfileInvite>{{kAnn, ProfileInvite(QStringLiteral("A"), QStringLiteral("M"), std::nullopt,
                                                          std::nullopt, QStringLiteral("K"), std::nullopt)}};
    document.opened = QMap<QString, QMap<QString, QDateTime>>{{uuidText(kNotes), {{kAnn, kStart}}}};
    document.shareRequests = QMap<QString, QStringList>{{uuidText(kNotes), {kAnn}}, {uuidText(kSite), {kBo, kAnn}}};
    auto store = openWith(document);
    QSignalSpy access(store.get(), &ConnectionStore::accessChanged);

    store->remove(kAnn);

    const SharingFile saved = onDisk();
    EXPECT_EQ(saved.connections, QList<Connection>{person(kBo)});
    // The connection just removed replaces the older entry, so the person is listed once, with the
    // latest details.
    EXPECT_EQ(saved.removed, QList<Connection>{ann});
    // The shares of kNotes held kAnn alone, so that whole key goes. The one for kSite stays with
    // kBo.
    EXPECT_EQ(saved.shares, (QMap<QString, QMap<QString, QString>>{{uuidText(kSite), {{kBo, "open"}}}}));
    EXPECT_EQ(saved.received, QList<ReceivedImlet>{fromBo});
    // The person is blocked on both kinds of invite, even on the ticket that is nine days old and
    // has expired.
    for (const PairingTicket &t : saved.tickets)
        EXPECT_EQ(t.blocked, QStringList{kAnn}) << t.id.toStdString();
    EXPECT_FALSE(saved.pendingJoins);
    // Opening marks behave differently from shares: the key of kNotes stays with an empty map.
    EXPECT_EQ(saved.opened, (QMap<QString, QMap<QString, QDateTime>>{{uuidText(kNotes), {}}}));
    EXPECT_EQ(saved.shareRequests, (QMap<QString, QStringList>{{uuidText(kSite), {kBo}}}));
    EXPECT_EQ(access.count(), 1);
    EXPECT_EQ(store->refusal(kAnn, std::nullopt), AccessDecision::refused(ShareRefusal::removed));
}

TEST_F(ConnectionStoreTest, SomeoneWhoRemovedMeIsNotKeptAsRemovedByMe)
{
    SharingFile document;
    // The state removedByThem means that the other side ended the connection, so removing it here
    // deletes the entry without adding one to removed.
    document.connections = {person(kAnn, State::removedByThem)};
    auto store = openWith(document);
    store->remove(kAnn);
    EXPECT_TRUE(onDisk().connections.isEmpty());
    EXPECT_TRUE(onDisk().removed.isEmpty());
}

TEST_F(ConnectionStoreTest, ARemovedPersonCannotComeBackThroughAnUnusedPersonalInvite)
{
    auto store = open();
    store->upsert(person(kAnn));
    const PairingTicket before = store->makeTicket(std::nullopt);
    store->remove(kAnn);
    const PairingTicket after = store->makeTicket(std::nullopt);

    // Tickets are looked up in the store again because the copy in "before" was made ahead of the
    // removal and lacks the block.
    const auto find = [&](const QString &id) {
        for (const PairingTicket &t : store->liveTickets())
            if (t.id == id)
                return t;
        return PairingTicket();
    };
    EXPECT_TRUE(joinRefused(store->data(), find(before.id), kAnn));
    // An invite made after the removal carries no block, so it can bring the person back on
    // purpose. The older one still works for somebody else.
    EXPECT_FALSE(joinRefused(store->data(), find(after.id), kAnn));
    EXPECT_FALSE(joinRefused(store->data(), find(before.id), kBo));
}

TEST_F(ConnectionStoreTest, OperationsOnStrangersChangeAndSaveNothing)
{
    SharingFile document;
    // kAnn is a connection but has no share request and no new mark, and kBo stands in removed
    // alone. The calls below therefore find nothing to act on.
    document.connections = {person(kAnn, State::needsMyApproval)};
    document.removed = {person(kBo)};
    auto store = openWith(document);
    QSignalSpy changed(store.get(), &ConnectionStore::changed);
    QSignalSpy access(store.get(), &ConnectionStore::accessChanged);
    const ino_t before = inode(file());

    store->remove(kBo);
    store->approve(kBo);
    store->clearNew(kAnn); // not new
    store->setPermission(SharePermission::openAndStart, kNotes, kBo);
    store->noteSeen(kBo, ConnectionStore::Contact::iReachedThem, QStringLiteral("10.0.0.1:1"));
    // Saying yes to a request that was never made must not create a share.
    store->answerShareRequest(kAnn, kNotes, true);
    store->forget(kNotes);

    EXPECT_EQ(inode(file()), before);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(access.count(), 0);
    EXPECT_EQ(store->data(), document);
}

TEST_F(ConnectionStoreTest, ApprovingTakesAWaitingPersonIn)
{
    SharingFile document;
    document.connections = {person(kAnn, State::needsMyApproval)};
    // A share may exist before approval. It has no effect while the person waits and counts from
    // the moment approve() changes the state.
    document.shares[uuidText(kNotes)] = {{kAnn, "open"}};
    auto store = openWith(document);
    QSignalSpy access(store.get(), &ConnectionStore::accessChanged);
    EXPECT_EQ(store->refusal(kAnn, kNotes), AccessDecision::refused(ShareRefusal::awaitingApproval));
    store->approve(kAnn);
    EXPECT_EQ(store->refusal(kAnn, kNotes), AccessDecision::allowedWith(SharePermission::open));
    EXPECT_EQ(onDisk().connections.at(0).state, State::connected);
    EXPECT_EQ(access.count(), 1);
}

TEST_F(ConnectionStoreTest, SomeoneWhoRemovedMeLosesAccessUntilWeReconnect)
{
    SharingFile document;
    document.connections = {person(kAnn)};
    document.shares[uuidText(kNotes)] = {{kAnn, "openAndStart"}};
    document.received = {{kAnn, offerOf(kSite), ReceivedImlet::State::available, kStart}};
    auto store = openWith(document);
    QSignalSpy access(store.get(), &ConnectionStore::accessChanged);

    // Without an imlet the refusal covers all that this owner shares, so the received entry for
    // kSite is marked as well.
    store->ownerWithdrew(ShareRefusal::removed, kAnn, std::nullopt);
    EXPECT_EQ(access.count(), 1);
    EXPECT_EQ(store->refusal(kAnn, kNotes), AccessDecision::refused(ShareRefusal::removed));
    EXPECT_EQ(store->refusal(kAnn, std::nullopt), AccessDecision::refused(ShareRefusal::removed));
    EXPECT_EQ(onDisk().connections.at(0).state, State::removedByThem);
    EXPECT_EQ(onDisk().received.at(0).state, ReceivedImlet::State::ownerRemovedMe);

    // Told again, nothing about access changes.
    store->ownerWithdrew(ShareRefusal::removed, kAnn, std::nullopt);
    EXPECT_EQ(access.count(), 1);

    // Their computer reaching mine proves nothing about their choice.
    m_now = kStart.addSecs(10);
    store->noteSeen(kAnn, ConnectionStore::Contact::theyReachedMe);
    EXPECT_EQ(store->refusal(kAnn, kNotes), AccessDecision::refused(ShareRefusal::removed));
    // The contact is still recorded as the time last seen, though it does not restore access.
    EXPECT_EQ(onDisk().connections.at(0).lastSeen, m_now);

    m_now = kStart.addSecs(30);
    store->noteSeen(kAnn, ConnectionStore::Contact::iReachedThem);
    EXPECT_GE(access.count(), 2);
    // The share for kNotes was never deleted, only overruled by the state removedByThem. Reaching
    // the person makes it count again, at its old level.
    EXPECT_EQ(store->refusal(kAnn, kNotes), AccessDecision::allowedWith(SharePermission::openAndStart));
    EXPECT_EQ(onDisk().connections.at(0).lastSeen, m_now);
}

TEST_F(ConnectionStoreTest, ContactKeepsAFewLocalAddressesNewestSeenFirst)
{
    SharingFile document;
    Connection ann = person(kAnn);
    ann.addresses = {"192.168.1.20:47470", "Studio.local:47470"};
    document.connections = {ann};
    auto store = openWith(document);
    QSignalSpy access(store.get(), &ConnectionStore::accessChanged);

    // An address that is already known moves to the front instead of being added again.
    store->noteSeen(kAnn, ConnectionStore::Contact::iReachedThem, QStringLiteral("Studio.local:47470"));
    EXPECT_EQ(onDisk().connections.at(0).addresses, (QStringList{"Studio.local:47470", "192.168.1.20:47470"}));
    store->noteSeen(kAnn, ConnectionStore::Contact::iReachedThem, QStringLiteral("[::ffff:10.0.0.7]:47470"));
    store->noteSeen(kAnn, ConnectionStore::Contact::iReachedThem, QStringLiteral("10.0.0.8:47470"), PeerAddresses::Source::claimed);
    store->noteSeen(kAnn, ConnectionStore::Contact::iReachedThem, QStringLiteral("203.0.113.9:47470"));
    EXPECT_EQ(onDisk().connections.at(0).addresses,
              (QStringList{"10.0.0.7:47470", "Studio.local:47470", "192.168.1.20:47470", "10.0.0.8:47470"}));
    for (int i = 0; i < 10; ++i)
        store->noteSeen(kAnn, ConnectionStore::Contact::iReachedThem, QStringLiteral("10.1.0.%1:47470").arg(i));
    EXPECT_EQ(onDisk().connections.at(0).addresses.size(), PeerAddresses::maximum);
    EXPECT_EQ(onDisk().connections.at(0).addresses.first(), QStringLiteral("10.1.0.9:47470"));
    EXPECT_EQ(access.count(), 0); // already connected
}

TEST_F(ConnectionStoreTest, ContactFromAWaitingPersonConnectsAndTellsTheServer)
{
    SharingFile document;
    document.connections = {person(kAnn, State::waiting), person(kBo, State::needsMyApproval)};
    auto store = openWith(document);
    QSignalSpy access(store.get(), &ConnectionStore::accessChanged);
    store->noteSeen(kAnn, ConnectionStore::Contact::theyReachedMe);
    store->noteSeen(kBo, ConnectionStore::Contact::iReachedThem);
    EXPECT_EQ(onDisk().connections.at(0).state, State::connected);
    // Contact does not stand in for approval: only the person in the state waiting becomes
    // connected.
    EXPECT_EQ(onDisk().connections.at(1).state, State::needsMyApproval);
    EXPECT_EQ(access.count(), 2);
}

TEST_F(ConnectionStoreTest, RefusingAShareRequestBlocksThePersonOnThatImletsInvitesOnly)
{
    SharingFile document;
    document.connections = {person(kAnn), person(kBo)};
    document.tickets = {ticket(QStringLiteral("notes"), kStart, kNotes), ticket(QStringLiteral("site"), kStart, kSite),
                        ticket(QStringLiteral("personal"), kStart)};
    document.shareRequests = QMap<QString, QStringList>{{uuidText(kNotes), {kAnn, kBo}}};
    auto store = openWith(document);
    QSignalSpy access(store.get(), &ConnectionStore::accessChanged);

    store->answerShareRequest(kAnn, kNotes, false);
    SharingFile saved = onDisk();
    EXPECT_EQ(saved.tickets.at(0).blocked, QStringList{kAnn});
    // Tickets of other imlets and personal ones get no blocked list at all, not even an empty one.
    EXPECT_FALSE(saved.tickets.at(1).blocked);
    EXPECT_FALSE(saved.tickets.at(2).blocked);
    EXPECT_TRUE(saved.shares.isEmpty());
    // Answering one person leaves the other's request for the same imlet open.
    EXPECT_EQ(store->shareRequests(), (QList<ConnectionStore::ShareRequest>{{person(kBo), kNotes}}));

    m_level = SharePermission::openAndStart;
    // Saying yes grants the level the profile supplies, here openAndStart, taken from m_level.
    store->answerShareRequest(kBo, kNotes, true);
    saved = onDisk();
    EXPECT_EQ(saved.shares.value(uuidText(kNotes)).value(kBo), QStringLiteral("openAndStart"));
    EXPECT_EQ(saved.tickets.at(0).blocked, QStringList{kAnn});
    // After the last answer the map of requests is empty but still present. It is not dropped as
    // pendingJoins is.
    EXPECT_EQ(saved.shareRequests, (QMap<QString, QStringList>{}));
    EXPECT_EQ(access.count(), 2);
}

TEST_F(ConnectionStoreTest, ShareRequestsListOnlyConnectionsUnderReadableImletKeys)
{
    SharingFile document;
    document.connections = {person(kAnn), person(kBo)};
    document.removed = {person(kCy)};
    document.shareRequests = QMap<QString, QStringList>{
        {uuidText(kSite), {kBo, kCy, kAnn}}, {uuidText(kNotes), {kAnn}}, {QStringLiteral("not-a-uuid"), {kAnn}}};
    auto store = openWith(document);
    // Imlets come in the order of their keys, so kNotes, starting with 6, precedes kSite, starting
    // with A. Within one imlet the stored order holds: kBo, then kAnn. The removed kCy and the key
    // that is no UUID are left out.
    const QList<ConnectionStore::ShareRequest> expected{{person(kAnn), kNotes}, {person(kBo), kSite}, {person(kAnn), kSite}};
    EXPECT_EQ(store->shareRequests(), expected);
    // This check looks at the stored requests alone, so it also sees the one from kCy that the
    // list hides.
    EXPECT_TRUE(store->hasShareRequest(kCy, kSite));
    EXPECT_EQ(expected.at(1).id(), kBo + QLatin1Char('/') + uuidText(kSite));
}

TEST_F(ConnectionStoreTest, PermissionsCountOnlyKnownLevelsOfCurrentConnections)
{
    SharingFile document;
    document.connections = {person(kAnn), person(kBo)};
    document.removed = {person(kCy)};
    document.shares[uuidText(kNotes)] = {{kAnn, "openAndStart"}, {kBo, "everything"}, {kCy, "open"}};
    document.shares[uuidText(kSite)] = {};
    document.shares[QStringLiteral("junk")] = {{kAnn, "open"}};
    auto store = openWith(document);
    EXPECT_EQ(store->permission(kNotes, kAnn), SharePermission::openAndStart);
    EXPECT_FALSE(store->permission(kNotes, kBo));
    // permission() reads the share of any person, even a removed one, while permissions() lists
    // current connections alone. Neither replaces the access decision, which also looks at the
    // person's state.
    EXPECT_EQ(store->permission(kNotes, kCy), SharePermission::open);
    EXPECT_EQ(store->permissions(kNotes), (QMap<QString, SharePermission>{{kAnn, SharePermission::openAndStart}}));
    // The empty entry for kSite and the key "junk" yield no imlet.
    EXPECT_EQ(store->sharedImletIDs(kAnn), QList<QUuid>{kNotes});
    // An unknown level still counts as an entry here, though permission() gives nothing for it.
    EXPECT_TRUE(store->sharedImletIDs(kBo).contains(kNotes));
}

TEST_F(ConnectionStoreTest, SettingAndStoppingAShare)
{
    SharingFile document;
    document.connections = {person(kAnn)};
    document.shareRequests = QMap<QString, QStringList>{{uuidText(kNotes), {kAnn}}};
    document.opened = QMap<QString, QMap<QString, QDateTime>>{{uuidText(kNotes), {{kAnn, kStart}}}};
    auto store = openWith(document);
    QSignalSpy access(store.get(), &ConnectionStore::accessChanged);

    store->setPermission(SharePermission::open, kNotes, kAnn);
    // Setting the same level again signals once more, hence the count of two.
    store->setPermission(SharePermission::open, kNotes, kAnn);
    EXPECT_EQ(access.count(), 2);
    // Granting a share also settles the person's open request for that imlet.
    EXPECT_FALSE(store->hasShareRequest(kAnn, kNotes));
    EXPECT_EQ(store->refusal(kAnn, kNotes), AccessDecision::allowedWith(SharePermission::open));

    store->unshare(kNotes, kAnn);
    // kAnn was the last person in this share, so its key goes too. The opening marks stay as they
    // were.
    EXPECT_FALSE(onDisk().shares.contains(uuidText(kNotes)));
    EXPECT_EQ(onDisk().opened, document.opened);
    EXPECT_EQ(store->refusal(kAnn, kNotes), AccessDecision::refused(ShareRefusal::unshared));
    // kSite was never shared, yet the call signals all the same: two settings and two stops make
    // four.
    store->unshare(kSite, kAnn);
    EXPECT_EQ(access.count(), 4);
}

TEST_F(ConnectionStoreTest, AnOpeningIsRecordedAtMostOnceAMinute)
{
    auto store = open();
    QSignalSpy access(store.get(), &ConnectionStore::accessChanged);
    store->noteOpened(kNotes, kAnn);
    EXPECT_EQ(store->openedDate(kNotes, kAnn), kStart);
    // 59 seconds after the recorded opening the new one is ignored, while after 61 seconds it
    // replaces the old time. The interval runs from the saved time, not from the ignored attempt.
    m_now = kStart.addSecs(59);
    store->noteOpened(kNotes, kAnn);
    EXPECT_EQ(onDisk().opened->value(uuidText(kNotes)).value(kAnn), kStart);
    m_now = kStart.addSecs(61);
    store->noteOpened(kNotes, kAnn);
    EXPECT_EQ(onDisk().opened->value(uuidText(kNotes)).value(kAnn), kStart.addSecs(61));
    EXPECT_EQ(access.count(), 0);
}

TEST_F(ConnectionStoreTest, ClearingTheNewMarkSavesQuietly)
{
    SharingFile document;
    Connection ann = person(kAnn);
    ann.isNew = true;
    document.connections = {ann};
    auto store = openWith(document);
    QSignalSpy access(store.get(), &ConnectionStore::accessChanged);
    store->clearNew(kAnn);
    EXPECT_FALSE(onDisk().connections.at(0).isNew);
    // A cleared mark is left out of the JSON and not written as false.
    EXPECT_FALSE(QJsonDocument::fromJson(read(file())).object().value("connections")[0].toObject().contains("isNew"));
    EXPECT_EQ(access.count(), 0);
}

TEST_F(ConnectionStoreTest, FeedbackNeedsTheSwitchButTheListIsKeptEitherWay)
{
    auto store = open();
    // kSite is added first and kNotes twice, yet the saved list is sorted and has no duplicate.
    store->setAcceptsFeedback(true, kSite);
    store->setAcceptsFeedback(true, kNotes);
    store->setAcceptsFeedback(true, kNotes);
    EXPECT_EQ(onDisk().feedback, (QStringList{uuidText(kNotes), uuidText(kSite)}));
    EXPECT_FALSE(store->acceptsFeedback(kNotes));
    // The flag is static and so shared by all stores in the process. It is switched off again
    // below so that other tests do not inherit it.
    ConnectionStore::setFeedbackFeatureFlag(true);
    EXPECT_TRUE(store->acceptsFeedback(kNotes));
    ConnectionStore::setFeedbackFeatureFlag(false);

    store->setAcceptsFeedback(false, kNotes);
    store->setAcceptsFeedback(false, kSite);
    // Removing the last entry takes the whole key out of the file.
    EXPECT_FALSE(QJsonDocument::fromJson(read(file())).object().contains(QLatin1String("feedback")));
}

TEST_F(ConnectionStoreTest, ForgettingADeletedImletEndsItsInvitesFirst)
{
    SharingFile document;
    document.connections = {person(kAnn)};
    document.shares[uuidText(kNotes)] = {{kAnn, "open"}};
    document.shareRequests = QMap<QString, QStringList>{{uuidText(kNotes), {kAnn}}};
    document.opened = QMap<QString, QMap<QString, QDateTime>>{{uuidText(kNotes), {{kAnn, kStart}}},
                                                             {uuidText(kSite), {{kAnn, kStart}}}};
    document.feedback = QStringList{uuidText(kNotes), uuidText(kSite)};
    document.tickets = {ticket(QStringLiteral("notes"), kStart, kNotes), ticket(QStringLiteral("personal"), kStart)};
    auto store = openWith(document);
    QSignalSpy access(store.get(), &ConnectionStore::accessChanged);
    QStringList stillListed;
    // The slot runs inside forget() and notes whether the store still lists the ticket at that
    // moment. An empty string in the result would mean that the ticket was removed before the
    // signal.
    QObject::connect(store.get(), &ConnectionStore::ticketEnded, [&](const PairingTicket &t) {
        stillListed.append(ids(store->data().tickets).contains(t.id) ? t.id : QString());
    });

    store->forget(kNotes);
    EXPECT_EQ(stillListed, QStringList{"notes"});
    const SharingFile saved = onDisk();
    EXPECT_EQ(ids(saved.tickets), QStringList{"personal"});
    EXPECT_TRUE(saved.shares.isEmpty());
    // The emptied map of requests stays present, while the opening marks of kNotes lose their key
    // altogether.
    EXPECT_EQ(saved.shareRequests, (QMap<QString, QStringList>{}));
    EXPECT_EQ(saved.opened->keys(), QStringList{uuidText(kSite)});
    // The feedback list is left alone, even for the imlet that was forgotten.
    EXPECT_EQ(saved.feedback, document.feedback);
    EXPECT_EQ(access.count(), 1);

    // Only opening marks and a feedback entry: nothing to forget.
    const ino_t before = inode(file());
    store->forget(kSite);
    EXPECT_EQ(inode(file()), before);
    EXPECT_EQ(access.count(), 1);
}

TEST_F(ConnectionStoreTest, ACatalogueReplacesWhatOneOwnerShares)
{
    const QUuid gone = QUuid(QStringLiteral("a1b2c3d4-0000-4000-8000-0000000000aa"));
    const QUuid offered = QUuid(QStringLiteral("a1b2c3d4-0000-4000-8000-0000000000bb"));
    const QUuid back = QUuid(QStringLiteral("a1b2c3d4-0000-4000-8000-0000000000cc"));
    SharingFile document;
    document.connections = {person(kAnn), person(kBo)};
    ReceivedImlet bo{kBo, offerOf(kNotes), ReceivedImlet::State::available, kStart.addDays(-1)};
    // The entries cover an imlet still shared, another owner's entry, one that is no longer
    // shared, one without a date and one that the owner had withdrawn.
    document.received = {
        {kAnn, offerOf(kNotes), ReceivedImlet::State::available, kStart.addDays(-1)},
        bo,
        {kAnn, offerOf(gone), ReceivedImlet::State::available, kStart.addDays(-1)},
        {kAnn, offerOf(offered), ReceivedImlet::State::available, std::nullopt},
        {kAnn, offerOf(back), ReceivedImlet::State::ownerRemovedMe, kStart.addDays(-1)},
    };
    auto store = openWith(document);
    m_now = kStart.addSecs(5);

    SharedImletInfo notes = offerOf(kNotes);
    notes.isRunning = false;
    // The result holds what is newly available: kSite was unknown and "back" had been withdrawn.
    // kNotes was available already, so it gets its new details without being reported.
    const QList<SharedImletInfo> fresh = store->updateReceived(kAnn, {offerOf(back), notes, offerOf(kSite)});

    EXPECT_EQ(fresh, (QList<SharedImletInfo>{offerOf(back), offerOf(kSite)}));
    // Other owners' entries come first, then the catalogue in its own order, then this owner's
    // entries missing from it. A missing entry with a date becomes unshared, while the one without
    // a date stays as it was.
    const QList<ReceivedImlet> expected{
        bo,
        {kAnn, offerOf(back), ReceivedImlet::State::available, m_now},
        {kAnn, notes, ReceivedImlet::State::available, m_now},
        {kAnn, offerOf(kSite), ReceivedImlet::State::available, m_now},
        {kAnn, offerOf(gone), ReceivedImlet::State::unshared, m_now},
        {kAnn, offerOf(offered), ReceivedImlet::State::available, std::nullopt},
    };
    EXPECT_EQ(onDisk().received, expected);
}

TEST_F(ConnectionStoreTest, AnOwnersRefusalMarksWhatIReceived)
{
    SharingFile document;
    document.received = {{kAnn, offerOf(kNotes), ReceivedImlet::State::available, kStart},
                         {kAnn, offerOf(kSite), ReceivedImlet::State::available, kStart}};
    auto store = openWith(document);
    QSignalSpy changed(store.get(), &ConnectionStore::changed);
    // Naming an imlet limits the effect to that entry, so kNotes stays available.
    store->ownerWithdrew(ShareRefusal::unshared, kAnn, kSite);
    EXPECT_EQ(onDisk().received.at(0).state, ReceivedImlet::State::available);
    EXPECT_EQ(onDisk().received.at(1).state, ReceivedImlet::State::unshared);
    store->ownerWithdrew(ShareRefusal::notRunning, kAnn, kNotes);
    // An imlet that is not running is still shared, so this refusal changes nothing and the count
    // stays at one.
    EXPECT_EQ(changed.count(), 1);

    // The entry is passed as read back from the file, and one entry remains afterwards.
    store->removeReceived(onDisk().received.at(1));
    EXPECT_EQ(onDisk().received.size(), 1);
}

}
