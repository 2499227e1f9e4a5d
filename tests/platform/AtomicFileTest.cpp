/*
 * Checks that AtomicFile::write() replaces a file as a whole, with exact permission bits, and that
 * a failed write leaves things as they were. The table tests prepare files, folders or links in
 * the sandbox, write once per row, then compare content, mode or the folder's list of entries,
 * which is what shows a temporary file left behind. One test instead races the writer against a
 * Python process that reads the same path. The umask is changed only around the write, since it
 * would affect the preparation too.
 */
#include "AtomicFile.h"

#include "support/Sandbox.h"
#include "support/WaitFor.h"
#include "support/WithoutPermissionOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// Kept outside the unnamed namespace below: GoogleTest finds PrintTo in the namespace of the
// printed type, which for QString and QByteArray is the global one.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

namespace {

// Sets the umask for one block and puts the old one back at its end, also when a failed ASSERT
// returns early. The umask belongs to the whole process, so a mask left behind would change the
// files of later tests.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_old;
};

// Lists a folder by name, with hidden entries so that a dot-named temporary file shows, and with
// QDir::System so that links without a target are listed as well. A folder that does not exist
// gives an empty list.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}

class AtomicFileTest : public Sandbox
{
};

TEST_F(AtomicFileTest, FileGetsExactlyItsModeWhateverTheUmaskOrOldFile)
{
    struct Row {
        const char *name;
        mode_t umask;
        mode_t oldMode; // 0: no file there before
        mode_t mode;
    };
    // The mask 0277 takes the owner's write bit: a file created with 0600 under it ends up as 0600
    // & ~0277 = 0400. Likewise 0755 under 077 gives 0700. The expected modes therefore need more
    // than the mode given at creation.
    const Row rows[] = {
        {"new file, umask that would allow all", 0, 0, 0600},
        {"new file, usual umask", 022, 0, 0600},
        {"new file, umask that forbids the owner writing", 0277, 0, 0600},
        {"replaces a 0644 file", 022, 0644, 0600},
        {"replaces a 0666 file under umask 0", 0, 0666, 0600},
        {"replaces a read-only file", 022, 0400, 0600},
        {"script that needs its run bit", 077, 0, 0755},
        {"script over a 0644 file", 022, 0644, 0700},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = path(QStringLiteral("modes/%1").arg(index++));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/settings.json");
        // The old file is made before the row's mask applies, so that mask cannot change oldMode;
        // index was already raised, so index - 1 is this row's folder.
        if (row.oldMode != 0)
            writeFile(QStringLiteral("modes/%1/settings.json").arg(index - 1), "old content", row.oldMode);

        const QByteArray content = QByteArray("new content of ") + row.name;
        {
            ScopedUmask mask(row.umask);
            const AtomicFile::Result result = AtomicFile::write(file, content, row.mode);
            ASSERT_TRUE(result.ok) << result.error.toStdString();
            EXPECT_TRUE(result.error.isEmpty());
        }
        EXPECT_EQ(modeOf(file), row.mode) << std::oct << modeOf(file);
        EXPECT_EQ(readFile(file), content);
        EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("settings.json")}) << "a temporary file was left";
    }
}

TEST_F(AtomicFileTest, MissingFoldersAre0700AndExistingOnesKeepTheirMode)
{
    // Under 0277 a folder asked for with 0700 comes out as 0500, and a process without root's
    // rights could then not create deeper inside new. The test expects 0700 at both levels all the
    // same.
    const mode_t umasks[] = {0, 022, 0277};
    for (const mode_t mask : umasks) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        const QString existing = path(QStringLiteral("shared-%1").arg(mask, 0, 8));
        QDir().mkpath(existing);
        ::chmod(QFile::encodeName(existing).constData(), 0755);
        const QString file = existing + QStringLiteral("/new/deeper/file.json");
        {
            ScopedUmask scoped(mask);
            const AtomicFile::Result result = AtomicFile::write(file, "{}");
            ASSERT_TRUE(result.ok) << result.error.toStdString();
        }
        EXPECT_EQ(modeOf(existing), mode_t(0755));
        EXPECT_EQ(modeOf(existing + QStringLiteral("/new")), mode_t(0700));
        EXPECT_EQ(modeOf(existing + QStringLiteral("/new/deeper")), mode_t(0700));
        EXPECT_EQ(modeOf(file), mode_t(0600));
    }

    // Asking for a folder that exists changes nothing about it.
    const QString open = path(QStringLiteral("open"));
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0751);
    EXPECT_TRUE(AtomicFile::makePrivateFolder(open).ok);
    EXPECT_EQ(modeOf(open), mode_t(0751));
}

TEST_F(AtomicFileTest, FailedWriteReportsAndLeavesTheOldFileAlone)
{
    struct Row {
        const char *name;
        QString target;       // below the home
        QString oldFile;      // below the home; empty when there is none
        QString lockedFolder; // made 0500 before the write; empty for none
        QString named;        // what the error must name
    };
    const Row rows[] = {
        {"folder we may not write", QStringLiteral("locked/data.json"), QStringLiteral("locked/data.json"),
         QStringLiteral("locked"), QStringLiteral("locked/data.json")},
        {"folder we may not create", QStringLiteral("closed/missing/data.json"), QString(),
         QStringLiteral("closed"), QStringLiteral("closed/missing")},
        {"target is a folder", QStringLiteral("busy/data.json"), QStringLiteral("busy/data.json/inside"), QString(),
         QStringLiteral("busy/data.json")},
        {"a parent is a plain file", QStringLiteral("plain/data.json"), QStringLiteral("plain"), QString(),
         QStringLiteral("plain")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The old file has to come before the lock, since an 0500 folder takes no new entries. The
        // path busy/data.json/inside also turns the target busy/data.json into a folder.
        if (!row.oldFile.isEmpty())
            writeFile(row.oldFile, "old content");
        if (!row.lockedFolder.isEmpty()) {
            QDir().mkpath(path(row.lockedFolder));
            ::chmod(QFile::encodeName(path(row.lockedFolder)).constData(), 0500);
        }
        const QString target = path(row.target);
        const QString folder = QFileInfo(target).absolutePath();
        // Where the parent is missing or a plain file this list is empty, and it has to be empty
        // again after the write.
        const QStringList before = entriesOf(folder);

        AtomicFile::Result result;
        // A process with root's rights could write into an 0500 folder and the two locked rows
        // would not fail, so the write runs through this helper.
        withoutPermissionOverride([&] { result = AtomicFile::write(target, "new content that must not land"); });

        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(path(row.named))) << result.error.toStdString();
        if (!row.oldFile.isEmpty()) {
            EXPECT_EQ(readFile(path(row.oldFile)), "old content");
        }
        EXPECT_EQ(entriesOf(folder), before) << "a temporary file was left";
        if (!row.lockedFolder.isEmpty())
            ::chmod(QFile::encodeName(path(row.lockedFolder)).constData(), 0700);
    }
}

// A second program reads and parses the file as fast as it can while this one
// replaces it again and again with content of ever different length. A writer
// that truncates in place, or removes before it creates, shows up as a torn
// or missing file.
TEST_F(AtomicFileTest, ReaderNeverSeesATornFile)
{
    const QString file = path(QStringLiteral("data/status.json"));
    const auto document = [](int n, bool last) {
        // The pad length jumps up and down: n = 9 gives 8793 characters and n = 10 gives 9770 %
        // 9000 = 770, so a shorter document regularly follows a longer one and leftover bytes
        // would break the JSON.
        QJsonObject object{{QStringLiteral("n"), n}, {QStringLiteral("pad"), QString((n * 977) % 9000, QLatin1Char('x'))}};
        if (last)
            object.insert(QStringLiteral("last"), true);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    // The file has to exist before the reader starts, because the reader counts a failed open as a
    // torn file.
    ASSERT_TRUE(AtomicFile::write(file, document(0, false)).ok);

    static const char *const kReader = R"(
import json, sys
path = sys.argv[1]
seen = set()
reads = 0
print('ready', flush=True)
while True:
    try:
        with open(path, 'rb') as f:
            data = f.read()
        doc = json.loads(data)
    except (OSError, ValueError) as e:
        print('torn after', reads, 'reads:', repr(e), flush=True)
        sys.exit(1)
    reads += 1
    seen.add(doc['n'])
    if doc.get('last'):
        break
print('reads', reads, 'versions', len(seen), flush=True)
)";
    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kReader), file});
    ASSERT_TRUE(reader.waitForStarted(20000));
    ASSERT_TRUE(waitUntil([&] { return reader.canReadLine() || reader.state() == QProcess::NotRunning; }));
    ASSERT_EQ(reader.readLine().trimmed(), "ready");

    constexpr int kRewrites = 400;
    for (int n = 1; n <= kRewrites && reader.state() == QProcess::Running; ++n) {
        // Only document 400 carries last, which is what ends the reader's loop; without it the
        // wait below would run out.
        const AtomicFile::Result result = AtomicFile::write(file, document(n, n == kRewrites));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return reader.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    const QByteArray report = reader.readAll().trimmed();
    EXPECT_EQ(reader.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(reader.exitCode(), 0) << report.toStdString();

    // The reader must have raced the writer, or the test proved nothing.
    const QList<QByteArray> words = report.split(' ');
    // The success line has the form "reads R versions V", so word 3 is the number of different
    // documents seen. At least two means that the reader met the file before and after some
    // replacement.
    ASSERT_EQ(words.size(), 4) << report.toStdString();
    EXPECT_GE(words.at(3).toInt(), 2) << report.toStdString();
    EXPECT_EQ(entriesOf(QFileInfo(file).absolutePath()), QStringList{QStringLiteral("status.json")});
}

namespace {

// Stores text in the link as given, without checking that it leads anywhere, so links to missing
// files and loops can be made. A failed ASSERT here leaves only this helper, and the calling test
// goes on.
void makeLink(const QString &text, const QString &link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    ASSERT_EQ(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

// readlink() adds no closing zero, so the length comes from its result; a path that is no link
// gives an empty array.
QByteArray linkText(const QString &link)
{
    char text[4096];
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), text, sizeof text);
    return n < 0 ? QByteArray() : QByteArray(text, int(n));
}

}

// A user who keeps a file elsewhere and links to it keeps the link: the write
// lands in the file at the end of the links, made beside it.
TEST_F(AtomicFileTest, LinkStaysALinkAndItsTargetTakesTheWrite)
{
    struct Row {
        const char *name;
        QString linkText;  // of "named/data.json"; relative to its folder unless absolute
        QString middle;    // a link "kept/middle.json" to "data.json" when set
        bool targetExists; // kept/data.json holds an older file
    };
    const QString kept = path(QStringLiteral("kept/data.json"));
    const Row rows[] = {
        {"absolute link to another folder", kept, QString(), true},
        {"relative link", QStringLiteral("../kept/data.json"), QString(), true},
        {"link to a link", QStringLiteral("../kept/middle.json"), QStringLiteral("data.json"), true},
        {"link whose target is not made yet", kept, QString(), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Both folders are removed before each row, since symlink() fails when the name is already
        // taken.
        QDir(path(QStringLiteral("named"))).removeRecursively();
        QDir(path(QStringLiteral("kept"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("kept")));
        if (row.targetExists)
            writeFile(QStringLiteral("kept/data.json"), "old content", 0644);
        if (!row.middle.isEmpty())
            makeLink(row.middle, path(QStringLiteral("kept/middle.json")));
        const QString link = path(QStringLiteral("named/data.json"));
        makeLink(row.linkText, link);
        const QStringList namedBefore = entriesOf(path(QStringLiteral("named")));

        const AtomicFile::Result result = AtomicFile::write(link, "new content");
        ASSERT_TRUE(result.ok) << result.error.toStdString();

        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(linkText(link), QFile::encodeName(row.linkText));
        EXPECT_EQ(readFile(kept), "new content");
        EXPECT_EQ(modeOf(kept), mode_t(0600));
        EXPECT_EQ(entriesOf(path(QStringLiteral("named"))), namedBefore);
        QStringList keptEntries{QStringLiteral("data.json")};
        if (!row.middle.isEmpty())
            keptEntries << QStringLiteral("middle.json");
        EXPECT_EQ(entriesOf(path(QStringLiteral("kept"))), keptEntries) << "a temporary file was left";
    }
}

TEST_F(AtomicFileTest, LinkThatCannotTakeTheWriteFailsAndCreatesNothing)
{
    struct Row {
        const char *name;
        QString linkText;
        QString named; // what the error must name, below the home
    };
    // Unlike a missing folder in the path itself, one at the end of a link is not created. In the
    // loop row, loop/data.json points to itself.
    const Row rows[] = {
        {"target's folder is missing", path(QStringLiteral("gone/data.json")), QStringLiteral("gone/data.json")},
        {"links in a loop", QStringLiteral("data.json"), QStringLiteral("loop/data.json")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = path(QStringLiteral("loop"));
        QDir(folder).removeRecursively();
        const QString link = folder + QStringLiteral("/data.json");
        makeLink(row.linkText, link);

        const AtomicFile::Result result = AtomicFile::write(link, "new content");
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(path(row.named))) << result.error.toStdString();
        EXPECT_EQ(linkText(link), QFile::encodeName(row.linkText));
        EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("data.json")});
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("gone"))));
    }
}
