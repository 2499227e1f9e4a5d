/*
 * Tests the settings store behind Defaults::shared() against real Imlet.conf files in a sandbox:
 * typed reads, values that survive a reload and a restart, change signals, and file modes. Which
 * file is used follows from XDG_CONFIG_HOME at the time of Defaults::reload(), so a test sets the
 * variable or writes the file first and reloads afterwards. A value may be held as the type it was
 * set with or as text read from the file, and much of the checking is that the two cannot be told
 * apart. The tables give nullopt where a typed read must refuse.
 */
#include "Defaults.h"

#include "XdgPaths.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <sys/stat.h>

// GoogleTest finds PrintTo through the argument's own namespace, which for Qt's types is the
// global one, so these two stay outside the anonymous namespace. Without them a failure would list
// single characters.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

namespace {

using IntegerMap = QMap<QString, qint64>;

// Sets the umask of the whole process for one scope. The destructor puts the old one back even
// when a failed ASSERT leaves the scope early.
class ScopedUmask
{
public:
    // umask() returns the former mask as it sets the new one, so a single call does both.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    // A copy would restore the old mask a second time, at some other moment.
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_old;
};

}

class DefaultsTest : public Sandbox
{
protected:
    static Defaults &defaults() { return Defaults::shared(); }

    // What the next launch sees: the file as it is on disk, read by a settings
    // object that has never seen this session's values. QSettings shares what
    // it read between objects on one path, so the file moves to a new place.
    void restartFromDisk()
    {
        // Brings pending values into the file first; the copy below takes only what is on disk.
        defaults().sync();
        // The counter makes a new folder for each restart. QFile::copy does not overwrite, and a
        // path used before could bring back what QSettings has cached for it.
        const QString config = path(QStringLiteral("restart-%1/config").arg(++m_restarts));
        QDir().mkpath(config + QStringLiteral("/Imlet"));
        ASSERT_TRUE(QFile::copy(defaults().filePath(), config + QStringLiteral("/Imlet/Imlet.conf")));
        // Must come before reload(), which then picks up the new place.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        Defaults::reload();
        // Confirms that the move took effect; otherwise the checks that follow would read the old
        // file and prove nothing.
        ASSERT_EQ(defaults().filePath(), config + QStringLiteral("/Imlet/Imlet.conf"));
    }

    // A settings file as another program or an older version left it.
    void writeSettingsText(const QByteArray &text)
    {
        // Written past the running store, so the reload has to follow for the new text to be seen.
        writeFile(QStringLiteral(".config/Imlet/Imlet.conf"), text);
        Defaults::reload();
    }

private:
    int m_restarts = 0;
};

TEST_F(DefaultsTest, TypedReadsOfTextsInTheFile)
{
    // One text with what each typed read should make of it. An optional holding an empty QString
    // means the text is there and empty, which is not the same as nullopt.
    struct Row {
        const char *name;
        QByteArray text;
        std::optional<bool> boolean;
        std::optional<qint64> integer;
        std::optional<QString> string;
    };
    // The largest number is 2^63 - 1, and one more must give nothing instead of wrapping round. In
    // the file an unquoted comma separates list items, so "a, b" reads as two items and not as one
    // text.
    const Row rows[] = {
        {"true is a bool", "true", true, std::nullopt, QStringLiteral("true")},
        {"false is a bool", "false", false, std::nullopt, QStringLiteral("false")},
        {"yes is no bool", "yes", std::nullopt, std::nullopt, QStringLiteral("yes")},
        {"capital TRUE is no bool", "TRUE", std::nullopt, std::nullopt, QStringLiteral("TRUE")},
        {"1 is a number, not a bool", "1", std::nullopt, 1, QStringLiteral("1")},
        {"0 is a number, not a bool", "0", std::nullopt, 0, QStringLiteral("0")},
        {"empty text is neither", "", std::nullopt, std::nullopt, QString()},
        {"negative number", "-42", std::nullopt, -42, QStringLiteral("-42")},
        {"largest 64-bit number", "9223372036854775807", std::nullopt, std::numeric_limits<qint64>::max(),
         QStringLiteral("9223372036854775807")},
        {"number past 64 bits", "9223372036854775808", std::nullopt, std::nullopt,
         QStringLiteral("9223372036854775808")},
        {"fraction is no integer", "2.5", std::nullopt, std::nullopt, QStringLiteral("2.5")},
        {"hexadecimal is not decimal", "0x1F", std::nullopt, std::nullopt, QStringLiteral("0x1F")},
        {"number with trailing text", "12abc", std::nullopt, std::nullopt, QStringLiteral("12abc")},
        {"a comma makes a list, not a text", "a, b", std::nullopt, std::nullopt, std::nullopt},
    };
    // QSettings reads keys under [General] without a group prefix, so key0 here is asked for as
    // plain key0.
    QByteArray text = "[General]\n";
    for (size_t i = 0; i < std::size(rows); ++i)
        text += "key" + QByteArray::number(qulonglong(i)) + '=' + rows[i].text + '\n';
    writeSettingsText(text);

    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.name);
        const QString key = QStringLiteral("key%1").arg(i);
        // Holds even for rows where each typed read refuses: the key is present, only its value
        // does not fit.
        EXPECT_TRUE(defaults().contains(key));
        EXPECT_EQ(defaults().boolValue(key), row.boolean);
        EXPECT_EQ(defaults().integerValue(key), row.integer);
        EXPECT_EQ(defaults().stringValue(key), row.string);
        EXPECT_EQ(defaults().integerMap(key), std::nullopt);
    }

    EXPECT_FALSE(defaults().contains(QStringLiteral("missing")));
    EXPECT_EQ(defaults().boolValue(QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(defaults().integerValue(QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(defaults().stringValue(QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(defaults().integerMap(QStringLiteral("missing")), std::nullopt);
}

// Every value is read three times: as just set, after reload(), and by the
// next launch from the file alone. All three must agree.
TEST_F(DefaultsTest, ValuesReadAlikeNowAfterReloadAndAfterARestart)
{
    // One value as set, with the answer expected from each of the four typed reads.
    struct Row {
        const char *name;
        QVariant value;
        std::optional<bool> boolean;
        std::optional<qint64> integer;
        std::optional<QString> string;
        std::optional<IntegerMap> map;
    };
    // The bool true and the text "true" must read alike, because the file keeps only text. One bad
    // entry refuses a whole map: A is 3000, but with B as "x" the result is nullopt, not a map of
    // A alone. QSettings writes typed values as texts that begin with @, so "@Invalid()" has to be
    // escaped to come back as text.
    const Row rows[] = {
        {"bool", true, true, std::nullopt, QStringLiteral("true"), std::nullopt},
        {"bool as text", QStringLiteral("false"), false, std::nullopt, QStringLiteral("false"), std::nullopt},
        {"number", 8080, std::nullopt, 8080, QStringLiteral("8080"), std::nullopt},
        {"big number", qint64(1) << 40, std::nullopt, qint64(1) << 40, QStringLiteral("1099511627776"), std::nullopt},
        {"number as text", QStringLiteral("-3"), std::nullopt, -3, QStringLiteral("-3"), std::nullopt},
        {"text with a comma", QStringLiteral("hello, world"), std::nullopt, std::nullopt,
         QStringLiteral("hello, world"), std::nullopt},
        {"text that looks like a typed value", QStringLiteral("@Invalid()"), std::nullopt, std::nullopt,
         QStringLiteral("@Invalid()"), std::nullopt},
        {"identifier", QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301"), std::nullopt, std::nullopt,
         QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301"), std::nullopt},
        {"map of numbers", QVariantMap{{QStringLiteral("A"), 3000}, {QStringLiteral("B"), -1}}, std::nullopt,
         std::nullopt, std::nullopt, IntegerMap{{QStringLiteral("A"), 3000}, {QStringLiteral("B"), -1}}},
        {"map of numbers as text", QVariantMap{{QStringLiteral("A"), QStringLiteral("5173")}}, std::nullopt,
         std::nullopt, std::nullopt, IntegerMap{{QStringLiteral("A"), 5173}}},
        {"empty map", QVariantMap{}, std::nullopt, std::nullopt, std::nullopt, IntegerMap{}},
        {"map with one value that is no number",
         QVariantMap{{QStringLiteral("A"), 3000}, {QStringLiteral("B"), QStringLiteral("x")}}, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
        {"map with a bool inside", QVariantMap{{QStringLiteral("A"), true}}, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt},
        {"map with a fraction inside", QVariantMap{{QStringLiteral("A"), 2.5}}, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
        defaults().setValue(QStringLiteral("key%1").arg(i), rows[i].value);

    const char *const moments[] = {"as set", "after reload()", "after a restart"};
    // The moments build on each other: nothing is set again, so the restart sees what the reload
    // left.
    for (int moment = 0; moment < 3; ++moment) {
        // No sync() goes before this, so the reload must not lose values that were only just set.
        if (moment == 1)
            Defaults::reload();
        if (moment == 2)
            restartFromDisk();
        for (size_t i = 0; i < std::size(rows); ++i) {
            const Row &row = rows[i];
            SCOPED_TRACE(std::string(row.name) + ", " + moments[moment]);
            const QString key = QStringLiteral("key%1").arg(i);
            EXPECT_TRUE(defaults().contains(key));
            EXPECT_EQ(defaults().boolValue(key), row.boolean);
            EXPECT_EQ(defaults().integerValue(key), row.integer);
            EXPECT_EQ(defaults().stringValue(key), row.string);
            EXPECT_EQ(defaults().integerMap(key), row.map);
        }
    }
}

TEST_F(DefaultsTest, ValueChangedOnlyWhenTheStoredValueChanges)
{
    enum class Action { Set, Remove, Restart };
    // The steps share one store and run in order, so each expectation depends on the steps before
    // it. Moving or removing one can change what later ones should emit.
    struct Step {
        const char *name;
        Action action;
        const char *key;
        QVariant value;
        bool emits;
    };
    const QVariantMap ports{{QStringLiteral("A"), 3000}};
    // What counts is the stored value, not its type: 3000 as int, as text and as qint64 are all
    // the same, and only 3001 emits. An empty text over a missing key does emit, because the key
    // now exists. Setting 3001 after the removal emits for the same reason, although it was the
    // last value before.
    const Step steps[] = {
        {"new key", Action::Set, "port", 3000, true},
        {"same value", Action::Set, "port", 3000, false},
        {"same value as text", Action::Set, "port", QStringLiteral("3000"), false},
        {"same value as a wider number", Action::Set, "port", qint64(3000), false},
        {"another value", Action::Set, "port", 3001, true},
        {"bool over a text", Action::Set, "notify", QStringLiteral("yes"), true},
        {"bool", Action::Set, "notify", true, true},
        {"the bool's text", Action::Set, "notify", QStringLiteral("true"), false},
        {"map", Action::Set, "ports", ports, true},
        {"same map", Action::Set, "ports", ports, false},
        {"empty text over nothing", Action::Set, "empty", QString(), true},
        {"empty text again", Action::Set, "empty", QString(), false},
        {"after a restart", Action::Restart, "", {}, false},
        {"same bool after a restart", Action::Set, "notify", true, false},
        {"same number after a restart", Action::Set, "port", 3001, false},
        {"same map after a restart", Action::Set, "ports", ports, false},
        {"remove", Action::Remove, "port", {}, true},
        {"remove again", Action::Remove, "port", {}, false},
        {"remove a key never set", Action::Remove, "never", {}, false},
        {"set after remove", Action::Set, "port", 3001, true},
    };
    // One spy serves all steps, so the object behind shared() has to stay the same across the
    // reload in the restart step.
    QSignalSpy changed(&defaults(), &Defaults::valueChanged);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared for each step, so the count below belongs to that step alone.
        changed.clear();
        const QString key = QString::fromLatin1(step.key);
        switch (step.action) {
        case Action::Set:
            defaults().setValue(key, step.value);
            break;
        case Action::Remove:
            defaults().remove(key);
            // Checked for each removal, so it also covers a key that was never there.
            EXPECT_FALSE(defaults().contains(key));
            break;
        case Action::Restart:
            restartFromDisk();
            break;
        }
        // An ASSERT, so that the entry read below is sure to exist. It also catches a signal sent
        // twice for one change.
        ASSERT_EQ(changed.count(), step.emits ? 1 : 0);
        if (step.emits) {
            EXPECT_EQ(changed.at(0).at(0).toString(), key);
        }
    }
}

TEST_F(DefaultsTest, FileIs0600InA0700Folder)
{
    struct Row {
        const char *name;
        mode_t umask;
        // Also decides whether the test creates the file beforehand, so 0 cannot stand for a file
        // with mode 0.
        mode_t oldMode;       // 0: no file before
        bool removedMeanwhile; // someone deletes the folder after it was opened
    };
    const Row rows[] = {
        {"new under umask 0", 0, 0, false},
        {"new under the usual umask", 022, 0, false},
        {"new under a umask that forbids the owner writing", 0277, 0, false},
        {"left 0644 by an older version", 022, 0644, false},
        {"left 0666 under umask 0", 0, 0666, false},
        {"folder removed while running", 0, 0, true},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a folder of its own. The increment happens here, so the first row uses
        // modes-0 and writes "value 1" further down.
        const QString config = path(QStringLiteral("modes-%1/config").arg(index++));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        const QString folder = config + QStringLiteral("/Imlet");
        const QString file = folder + QStringLiteral("/Imlet.conf");
        // Prepared before the row's umask applies. The mode is then set by chmod, since a mode
        // given at creation would be cut by the umask in force.
        if (row.oldMode != 0) {
            QDir().mkpath(folder);
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("[General]\nold=kept\n");
            old.close();
            ::chmod(QFile::encodeName(file).constData(), row.oldMode);
        }
        const QString value = QStringLiteral("value %1").arg(index);
        {
            // Covers the time from opening to saving, when folder and file come into being. It has
            // to end before the next row: under 0277 that row's mkpath would make folders the
            // owner cannot write to.
            ScopedUmask mask(row.umask);
            Defaults::reload();
            EXPECT_EQ(defaults().filePath(), file);
            // Happens after the store has opened its file and before the save, so the save itself
            // has to make the folder again, with the right mode.
            if (row.removedMeanwhile) {
                ASSERT_TRUE(QDir(folder).removeRecursively());
            }
            defaults().setValue(QStringLiteral("key"), value);
            // Forces the write to disk while the row's umask is still in force.
            defaults().sync();
        }
        // The umask can spoil the mode both ways. Under 0 nothing is taken away from a file
        // created as 0666, and under 0277 even a file created as 0600 ends up 0400. An exact 0600
        // in each row shows that the mode does not depend on it.
        EXPECT_EQ(modeOf(file), mode_t(0600)) << std::oct << modeOf(file);
        // With an old file the test made the folder itself, so its mode says nothing about
        // Defaults.
        if (row.oldMode == 0) {
            EXPECT_EQ(modeOf(folder), mode_t(0700)) << std::oct << modeOf(folder);
        }
        // Read from the file itself, so a value that exists only in memory does not pass.
        EXPECT_TRUE(readFile(file).contains(("key=" + value).toUtf8())) << readFile(file).toStdString();
        // Tightening the mode must not cost what the file held before.
        if (row.oldMode != 0) {
            EXPECT_EQ(defaults().stringValue(QStringLiteral("old")), QStringLiteral("kept"));
        }
    }
}
