/*
 * Runs the settings migration against config folders made for each case and checks which keys
 * arrive, how the appearance is picked and when the one-time copy counts as done. A test seeds up
 * to three settings files, points XDG_CONFIG_HOME at their folder, reloads Defaults and calls
 * SettingsMigration::run on the shared object. Results are read from that object directly or after
 * a sync and reload, which shows what reached the disk. The environment variable and Defaults are
 * shared by the whole process, so freshConfig has to come first in a test.
 */
#include "SettingsMigration.h"

#include "Defaults.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include <sys/stat.h>

namespace {

// Both former files lie directly in the config folder, not in the Imlet subfolder. The first is
// copied key by key, the second supplies only its appearance.
const QString kFormer = QStringLiteral("local.imlet.dashboard.conf");
const QString kOlder = QStringLiteral("local.tillerbook.dashboard.conf");

class SettingsMigrationTest : public Sandbox
{
protected:
    // A config folder of its own for each case, with Imlet's settings file
    // and the former files as earlier launches left them.
    void freshConfig(const QString &name, const std::optional<QByteArray> &own,
                     const std::optional<QByteArray> &former, const std::optional<QByteArray> &older)
    {
        const QString config = path(name + QStringLiteral("/.config"));
        QDir().mkpath(config + QStringLiteral("/Imlet"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        // An absent optional leaves the file out, while an empty array creates an empty file. The
        // rows depend on that difference: an empty former file sets migratedFromLocalID, a missing
        // one does not.
        if (own)
            write(config + QStringLiteral("/Imlet/Imlet.conf"), *own);
        if (former)
            write(config + QLatin1Char('/') + kFormer, *former);
        if (older)
            write(config + QLatin1Char('/') + kOlder, *older);
        // Comes after the variable and the files are in place, or the shared object would still
        // hold the previous case's values.
        Defaults::reload();
    }

    static void write(const QString &file, const QByteArray &content)
    {
        QFile out(file);
        // A failed ASSERT_TRUE returns from this function only; the calling test runs on with the
        // failure recorded.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        out.write(content);
    }

    // What a key reads as after the next launch: the file written and read again.
    static std::optional<QString> afterRestart(const QString &key)
    {
        // Pending changes must be written before the reload, since the check is about what the
        // file holds.
        Defaults::shared().sync();
        Defaults::reload();
        // Keeps a missing key apart from one stored with empty text.
        if (!Defaults::shared().contains(key))
            return std::nullopt;
        // Text hides the stored type, so a boolean true and the word true compare equal here.
        return Defaults::shared().value(key).toString();
    }
};

TEST_F(SettingsMigrationTest, MovesFormerSettingsOnceAndPicksTheFirstAppearance)
{
    using Keys = std::map<QString, std::optional<QString>>;
    // Only the keys named in expected are checked; nullopt there means the key must be absent.
    struct Row {
        const char *what;
        std::optional<QByteArray> own;
        std::optional<QByteArray> former;
        std::optional<QByteArray> older;
        Keys expected;
    };
    // The flag counts by being present, so even runningInBackground=false gives "system". Copying
    // precedes the choice of appearance: a flag found only in the former file also leads to
    // "system". QSettings reads the unquoted "light, dark" as a list of two, which is passed over
    // for "dark", and decodes %20 in a key to a space.
    const Row rows[] = {
        {"no settings at all: a first installation is dark", std::nullopt, std::nullopt, std::nullopt,
         {{"appearance", "dark"}, {"migratedFromLocalID", std::nullopt}}},
        {"the background flag marks an earlier installation, which follows the desktop",
         "[General]\nrunningInBackground=false\n", std::nullopt, std::nullopt,
         {{"appearance", "system"}, {"runningInBackground", "false"}}},
        {"the background flag of the former identity counts once copied", std::nullopt,
         "[General]\nrunningInBackground=true\n", std::nullopt,
         {{"appearance", "system"}, {"runningInBackground", "true"}, {"migratedFromLocalID", "true"}}},
        {"the older suite's appearance is kept without a background flag", std::nullopt, std::nullopt,
         "[General]\nappearance=light\n", {{"appearance", "light"}, {"runningInBackground", std::nullopt}}},
        {"the older suite gives only its appearance", std::nullopt, std::nullopt,
         "[General]\nappearance=light\nsidebarSort=updated\n",
         {{"appearance", "light"}, {"sidebarSort", std::nullopt}}},
        {"the former identity's appearance comes before the older suite's", std::nullopt,
         "[General]\nappearance=system\n", "[General]\nappearance=light\n", {{"appearance", "system"}}},
        {"a stored appearance ignores the older suite", "[General]\nappearance=light\n", std::nullopt,
         "[General]\nappearance=dark\n", {{"appearance", "light"}}},
        {"a list in the older suite is no appearance text", std::nullopt, std::nullopt,
         "[General]\nappearance=light, dark\n", {{"appearance", "dark"}}},
        {"the toolkit's own keys are never copied", std::nullopt,
         "[General]\nNSWindow%20Frame%20main=0 0 1180 760\nNSNavLastRootDirectory=/tmp\nsidebarSort=name\n",
         std::nullopt,
         {{"NSWindow Frame main", std::nullopt}, {"NSNavLastRootDirectory", std::nullopt}, {"sidebarSort", "name"},
          {"migratedFromLocalID", "true"}}},
        {"a key only starting with ns in small letters is copied", std::nullopt, "[General]\nnsfw=1\n", std::nullopt,
         {{"nsfw", "1"}}},
        {"a value already set keeps its value", "[General]\nsidebarSort=updated\nappearance=light\n",
         "[General]\nsidebarSort=name\nappearance=dark\nlastPage=gallery\n", std::nullopt,
         {{"sidebarSort", "updated"}, {"appearance", "light"}, {"lastPage", "gallery"}}},
        {"an empty former file is a former identity with nothing to move", std::nullopt, "", std::nullopt,
         {{"migratedFromLocalID", "true"}, {"appearance", "dark"}}},
        {"after the move the former file is not read again",
         "[General]\nmigratedFromLocalID=true\nappearance=dark\n", "[General]\nlastPage=gallery\n", std::nullopt,
         {{"lastPage", std::nullopt}}},
        {"keys inside groups keep their group", std::nullopt, "[window]\nwidth=1180\n", std::nullopt,
         {{"window/width", "1180"}}},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The rising number gives every row its own folder, case-1, case-2 and so on, so no row
        // sees files of an earlier one.
        freshConfig(QStringLiteral("case-%1").arg(++index), row.own, row.former, row.older);

        SettingsMigration::run(Defaults::shared());

        for (const auto &[key, expected] : row.expected)
            EXPECT_EQ(afterRestart(key), expected) << key.toStdString();
    }
}

TEST_F(SettingsMigrationTest, WithoutTheFormerFileTheMoveWaitsForTheNextLaunch)
{
    freshConfig(QStringLiteral("later"), std::nullopt, std::nullopt, std::nullopt);
    SettingsMigration::run(Defaults::shared());
    EXPECT_FALSE(Defaults::shared().contains("migratedFromLocalID"));
    EXPECT_EQ(Defaults::shared().stringValue("appearance"), "dark");

    // The file appears after the first run and without a reload, so the second run has to find it
    // itself. It copies sidebarSort, which was unset, but not "light", because "dark" is already
    // stored.
    write(SettingsMigration::formerDomainPath(), "[General]\nsidebarSort=lastOpened\nappearance=light\n");
    SettingsMigration::run(Defaults::shared());
    EXPECT_EQ(Defaults::shared().boolValue("migratedFromLocalID"), true);
    EXPECT_EQ(Defaults::shared().stringValue("sidebarSort"), "lastOpened");
    EXPECT_EQ(Defaults::shared().stringValue("appearance"), "dark") << "the first launch's choice stays";
}

TEST_F(SettingsMigrationTest, FormerValuesReadBackWithTheirTypes)
{
    // After C++ and QSettings have each removed their escapes, the shortcuts are the bytes
    // {"stop":{}}; the @ByteArray wrapper carries the type.
    freshConfig(QStringLiteral("types"), std::nullopt,
                "[General]\nkeepAwakeWhileRunning=false\nshowMenuBarIcon=true\ncustomShortcuts=@ByteArray({\\\"stop\\\":{}})\n",
                std::nullopt);
    SettingsMigration::run(Defaults::shared());
    // The first pass reads the values as the migration left them, the second after they went
    // through the file.
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch == 0 ? "this launch" : "the next launch");
        EXPECT_EQ(Defaults::shared().boolValue("keepAwakeWhileRunning"), false);
        EXPECT_EQ(Defaults::shared().boolValue("showMenuBarIcon"), true);
        EXPECT_EQ(Defaults::shared().value("customShortcuts").typeId(), QMetaType::QByteArray);
        EXPECT_EQ(Defaults::shared().value("customShortcuts").toByteArray(), R"({"stop":{}})");
        Defaults::shared().sync();
        Defaults::reload();
    }
}

TEST_F(SettingsMigrationTest, AFifoWhereTheFormerFileWouldBeIsNoFormerIdentity)
{
    freshConfig(QStringLiteral("fifo"), std::nullopt, std::nullopt, std::nullopt);
    // A FIFO exists as a path, yet opening one for reading normally blocks until a writer comes,
    // so the migration must finish without waiting on either.
    for (const QString &file : {SettingsMigration::formerDomainPath(), SettingsMigration::olderSuitePath()})
        ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);

    SettingsMigration::run(Defaults::shared());

    EXPECT_FALSE(Defaults::shared().contains("migratedFromLocalID"));
    EXPECT_EQ(Defaults::shared().stringValue("appearance"), "dark");
}

}
