/*
 * Exercises the dated copies that SafetyCopies keeps of the registry, using real files in a
 * sandbox folder. Tests write a registry, call makeCopy with an explicit time and then inspect the
 * folder through copyPaths, which runs oldest first, or list, which runs newest first. The rules
 * pinned are ten minutes between unforced copies, ten copies at most, order by time and no
 * overwriting. The last test covers the date text on its own and changes the process-wide default
 * locale while it runs.
 */
#include "RegistryCodec.h"
#include "SafetyCopies.h"

#include "support/SafetyCopyFiles.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Each makeCopy call gets a time derived from this one, so spacing and names do not depend on when
// the tests run.
const QDateTime kStart(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);

// Builds the expected name independently of makeCopy. The name uses local time, so with a zone at
// UTC, kStart plus 589 ms gives projects-20250314-090000-589.json. The C locale keeps the digits
// ASCII whatever the default locale is.
QString copyNameFor(const QDateTime &when)
{
    return QStringLiteral("projects-") + QLocale::c().toString(when.toLocalTime(), QStringLiteral("yyyyMMdd-HHmmss-zzz"))
        + QStringLiteral(".json");
}

class SafetyCopiesTest : public Sandbox
{
protected:
    QString folder() const { return SafetyCopies::folderFor(registryPath()); }
    void writeRegistry(const QByteArray &bytes) { writeFile(QStringLiteral(".local/share/Imlet/projects.json"), bytes); }
    QStringList copies() const { return SafetyCopies::copyPaths(folder()); }
    // Plants a copy whose name and modification time are chosen separately, which makeCopy cannot
    // do.
    QString writeCopy(const QString &name, const QByteArray &bytes, const QDateTime &modified)
    {
        const QString p = writeFile(QStringLiteral(".local/share/Imlet/Safety Copies/") + name, bytes);
        // This has to follow the write, because writing sets the modification time to the present.
        setModified(p, modified);
        return p;
    }
};

TEST_F(SafetyCopiesTest, NoRegistryNoCopyEvenWhenForced)
{
    // Forcing lifts the spacing rule only; with no registry there is nothing to copy, and the
    // result is an empty path.
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        EXPECT_TRUE(SafetyCopies::makeCopy(registryPath(), force, kStart).isEmpty());
        EXPECT_TRUE(copies().isEmpty());
    }
}

TEST_F(SafetyCopiesTest, CopyIsAPrivateByteCopyDatedByItsName)
{
    const QByteArray bytes = registryOf({QStringLiteral("tally"), QStringLiteral("notes")});
    writeRegistry(bytes);
    // The odd milliseconds show that both the name and the listed date keep them.
    const QDateTime when = kStart.addMSecs(589);

    const QString made = SafetyCopies::makeCopy(registryPath(), false, when);

    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(QFileInfo(made).fileName(), copyNameFor(when));
    EXPECT_EQ(readFile(made), bytes);
    // Only the owner may read the copy or enter its folder.
    EXPECT_EQ(modeOf(made), mode_t(0600));
    EXPECT_EQ(modeOf(folder()), mode_t(0700));
    const QList<SafetyCopy> listed = SafetyCopies::list(folder());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().date, when);
    // The count is the number of projects in the copied registry, here tally and notes.
    EXPECT_EQ(listed.first().count, 2);
}

// Each row starts from one copy made at kStart.
struct SpacingRow {
    const char *name;
    // Measured from the copy at kStart, not from the previous row.
    qint64 secondsLater;
    bool force;
    bool makesCopy;
};

TEST_F(SafetyCopiesTest, UnforcedCopiesAreTenMinutesApart)
{
    // The limit is inclusive: 599 seconds is too soon and 600 is enough. A forced copy ignores it,
    // even one second later.
    const SpacingRow rows[] = {
        {"five minutes later", 300, false, false},
        {"one second short of ten minutes", 599, false, false},
        {"exactly ten minutes", 600, false, true},
        {"eleven minutes later", 660, false, true},
        {"forced one minute later", 60, true, true},
        {"forced in the same minute", 1, true, true},
    };
    writeRegistry(registryOf({QStringLiteral("tally")}));
    for (const SpacingRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Removes what the previous row left. Otherwise its copies would affect both the spacing
        // decision and the count below.
        QDir(folder()).removeRecursively();
        ASSERT_FALSE(SafetyCopies::makeCopy(registryPath(), false, kStart).isEmpty());

        const QString made = SafetyCopies::makeCopy(registryPath(), row.force, kStart.addSecs(row.secondsLater));

        EXPECT_EQ(!made.isEmpty(), row.makesCopy);
        // The starting copy is always there, so a refused call leaves one and an accepted call
        // leaves two.
        EXPECT_EQ(copies().size(), row.makesCopy ? 2 : 1);
    }
}

TEST_F(SafetyCopiesTest, TwoSavesFiveMinutesApartThenOneElevenMinutesLater)
{
    const QByteArray first = registryOf({QStringLiteral("first")});
    const QByteArray second = registryOf({QStringLiteral("second")});
    writeRegistry(first);
    const QString firstCopy = SafetyCopies::makeCopy(registryPath(), false, kStart);
    writeRegistry(second);
    // A save refused for spacing returns an empty path and writes nothing. The second content is
    // therefore first captured by the call at 16 minutes.
    EXPECT_TRUE(SafetyCopies::makeCopy(registryPath(), false, kStart.addSecs(5 * 60)).isEmpty());
    const QString secondCopy = SafetyCopies::makeCopy(registryPath(), false, kStart.addSecs(16 * 60));

    EXPECT_EQ(copies(), (QStringList{firstCopy, secondCopy}));
    EXPECT_EQ(readFile(firstCopy), first);
    EXPECT_EQ(readFile(secondCopy), second);
}

TEST_F(SafetyCopiesTest, TheEleventhCopyRemovesTheOldest)
{
    QStringList made;
    for (int i = 0; i < 11; ++i) {
        writeRegistry(registryOf({QStringLiteral("list %1").arg(i)}));
        // Eleven minutes between calls clears the spacing rule without forcing, so the last copy
        // is made 110 minutes after the first.
        made << SafetyCopies::makeCopy(registryPath(), false, kStart.addSecs(i * 11 * 60));
        ASSERT_FALSE(made.last().isEmpty()) << i;
    }

    // Dropping the first element leaves the ten newest, in the order they were made.
    EXPECT_EQ(copies(), made.mid(1));
    // Counts files of any name, so leftovers that copyPaths would not report show up too.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 10);
    EXPECT_FALSE(QFileInfo::exists(made.first()));
}

// After a move to a time zone three hours behind, the names of the new copies
// sort before those of the older ones. Every older copy here carries such a
// later name, so the copy just made has the first name of all.
TEST_F(SafetyCopiesTest, CopiesAreOrderedByWhenTheyWereMadeNotByName)
{
    writeRegistry(registryOf({QStringLiteral("now")}));
    QStringList older;
    for (int i = 0; i < 10; ++i) {
        // Runs from 110 minutes before kStart for i = 0 to 11 minutes before it for i = 9. The
        // newest old copy is thus far enough back for the unforced call below to go through.
        const QDateTime made = kStart.addSecs(-(10 - i) * 11 * 60);
        // The name is three hours ahead of the modification time. Even the oldest copy, made 110
        // minutes before kStart, is named for 70 minutes after it.
        older << writeCopy(copyNameFor(made.addSecs(3 * 3600)), registryOf({QStringLiteral("old %1").arg(i)}), made);
    }

    const QString fresh = SafetyCopies::makeCopy(registryPath(), false, kStart);

    ASSERT_FALSE(fresh.isEmpty());
    // Confirms the premise: if names sorted the same way as times, the checks below would prove
    // nothing.
    ASSERT_LT(QFileInfo(fresh).fileName(), QFileInfo(older.first()).fileName());
    EXPECT_TRUE(QFileInfo::exists(fresh)) << "trimming removed the copy just made";
    EXPECT_FALSE(QFileInfo::exists(older.first())) << "the oldest copy should have gone";
    // Ten old copies and the new one make eleven, so trimming drops exactly one, the oldest by
    // time.
    EXPECT_EQ(copies(), older.mid(1) + QStringList{fresh});
    const QList<SafetyCopy> listed = SafetyCopies::list(folder());
    ASSERT_EQ(listed.size(), 10);
    // The list is newest first, the reverse of copyPaths.
    EXPECT_EQ(listed.first().url, fresh);
    EXPECT_EQ(listed.first().date, kStart);

    // The newest copy by time, not the last name, decides whether the next
    // save may copy again.
    EXPECT_TRUE(SafetyCopies::makeCopy(registryPath(), false, kStart.addSecs(60)).isEmpty());
}

TEST_F(SafetyCopiesTest, ACopyOfTheSameMillisecondIsNotOverwritten)
{
    const QByteArray before = registryOf({QStringLiteral("before")});
    writeRegistry(before);
    const QString first = SafetyCopies::makeCopy(registryPath(), true, kStart);
    writeRegistry(registryOf({QStringLiteral("after"), QStringLiteral("more")}));

    // Both calls are forced, so spacing cannot be the reason for the refusal. The same millisecond
    // gives the same file name, and the existing copy wins over the new content.
    EXPECT_TRUE(SafetyCopies::makeCopy(registryPath(), true, kStart).isEmpty());
    EXPECT_EQ(readFile(first), before);
    EXPECT_EQ(copies(), QStringList{first});
}

TEST_F(SafetyCopiesTest, ListsOnlyCopyNamesWithTheirCounts)
{
    // Valid JSON, but projects is a string, so there is nothing to count.
    const QByteArray notRegistry = R"({"projects": "none", "version": 1})";
    struct Row {
        const char *name;
        QByteArray bytes;
        // Absent when the bytes cannot be read as a registry, which differs from 0 for a readable
        // registry without projects.
        std::optional<int> count;
    };
    // Unreadable copies are still listed, just without a count. The name projects-notes.json shows
    // that the part after the hyphen need not be a date.
    const Row rows[] = {
        {"projects-20250314-090000-000.json", registryOf({QStringLiteral("tally")}), 1},
        {"projects-20250314-091100-000.json", registryOf({}), 0},
        {"projects-notes.json", registryOf({QStringLiteral("a"), QStringLiteral("b")}), 2},
        {"projects-20250314-092200-000.json", "not json at all", std::nullopt},
        {"projects-20250314-093300-000.json", notRegistry, std::nullopt},
    };
    // One minute between rows makes the last row the newest.
    for (int i = 0; i < int(std::size(rows)); ++i)
        writeCopy(QString::fromLatin1(rows[i].name), rows[i].bytes, kStart.addSecs(i * 60));
    // Each name misses either the leading "projects-" or the trailing ".json". They are dated
    // after all the rows, so any that slipped through would head the list.
    for (const char *ignored : {".DS_Store", "notes.json", "projects-1.txt", "old-projects-1.json", "projects.json"})
        writeCopy(QString::fromLatin1(ignored), registryOf({}), kStart.addSecs(3600));

    const QList<SafetyCopy> listed = SafetyCopies::list(folder());

    ASSERT_EQ(listed.size(), int(std::size(rows)));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        // Reverses the index, since rows run oldest first: listed[0] is compared with rows[4].
        const Row &row = rows[std::size(rows) - 1 - i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QFileInfo(listed[i].url).fileName(), QString::fromLatin1(row.name));
        EXPECT_EQ(listed[i].count, row.count);
    }
}

// A copy's date is what a person reads in the list and in the notice after a
// restore: the locale's short date and time, never with seconds.
TEST(SafetyCopyDateText, ShortDateAndTimeWithoutSeconds)
{
    // Takes the current default locale, so that it can be put back at the end.
    const QLocale before;
    struct Row {
        const char *what;
        QLocale locale;
        const char *text;
    };
    // The 42 seconds must not appear in any expected text.
    const QDateTime date(QDate(2025, 3, 13), QTime(9, 5, 42));
    const Row rows[] = {
        {"American English", QLocale(QLocale::English, QLocale::UnitedStates), "3/13/25 9:05 AM"},
        {"German", QLocale(QLocale::German, QLocale::Germany), "13.03.25 09:05"},
        {"the C locale, whose short time has seconds", QLocale::c(), "13 Mar 2025 09:05"},
    };
    for (const Row &row : rows) {
        QLocale::setDefault(row.locale);
        // A failed EXPECT lets the loop go on, so the restore below is still reached; an ASSERT
        // here would return before it.
        EXPECT_EQ(SafetyCopies::dateText(date), QString::fromUtf8(row.text)) << row.what;
    }
    // The default locale belongs to the whole process and would otherwise carry over into later
    // tests.
    QLocale::setDefault(before);
}

}
