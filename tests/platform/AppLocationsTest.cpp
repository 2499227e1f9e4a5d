/*
 * Checks which paths AppLocations gives for the app, the helper, the session holder and the data
 * folder, depending on the folder the question comes from. Two tests build small install trees in
 * the sandbox and pass in an executable's folder; the last one passes none and compares the
 * answers with the real build tree. Where a helper, holder or data folder is not found, the
 * expected answer is an empty string.
 */
#include "AppLocations.h"

#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Lets GoogleTest print a QString as text. It stands in the global namespace, where QString is
// declared, since GoogleTest finds PrintTo through the argument's namespace.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

class AppLocationsTest : public Sandbox
{
};

TEST_F(AppLocationsTest, BuildTreeAndInstallAnswerAlikeForAppAndHelper)
{
    struct Entry {
        const char *path; // below the prefix; a trailing "/" makes a folder
        // Used for files only; a folder is made with mkpath() and this value is not applied to it.
        mode_t mode;
    };
    // One install tree and the answers expected from it. The app has no column, since every layout
    // holds bin/imlet-app and has to give that path.
    struct Row {
        const char *name;
        std::vector<Entry> layout;
        const char *askingFrom; // the executable's folder below the prefix
        const char *helper;     // below the prefix; empty: none found
        const char *holder;     // below the prefix; empty: none found
        const char *data;       // below the prefix; empty: none found
    };
    const Row rows[] = {
        {"build tree",
         {{"bin/imlet-app", 0755}, {"bin/imlet", 0755}, {"libexec/imlet/imlet-holder", 0755}, {"share/imlet/", 0755}},
         "bin", "bin/imlet", "libexec/imlet/imlet-holder", "share/imlet"},
        {"install, asked by the app",
         {{"bin/imlet-app", 0755}, {"libexec/imlet/imlet", 0755}, {"libexec/imlet/imlet-holder", 0755},
          {"share/imlet/", 0755}},
         "bin", "libexec/imlet/imlet", "libexec/imlet/imlet-holder", "share/imlet"},
        {"install, asked by the helper",
         {{"bin/imlet-app", 0755}, {"libexec/imlet/imlet", 0755}, {"libexec/imlet/imlet-holder", 0755},
          {"share/imlet/", 0755}},
         "libexec/imlet", "libexec/imlet/imlet", "libexec/imlet/imlet-holder", "share/imlet"},
        {"installed helper wins over one in bin",
         {{"bin/imlet-app", 0755}, {"bin/imlet", 0755}, {"libexec/imlet/imlet", 0755}}, "bin", "libexec/imlet/imlet",
         "", ""},
        {"helper without its run bit", {{"bin/imlet-app", 0755}, {"bin/imlet", 0644}}, "bin", "", "", ""},
        {"a folder named like the helper", {{"bin/imlet-app", 0755}, {"bin/imlet/", 0755}}, "bin", "", "", ""},
        {"holder without its run bit", {{"bin/imlet-app", 0755}, {"libexec/imlet/imlet-holder", 0644}}, "bin", "",
         "", ""},
        {"a folder named like the holder", {{"bin/imlet-app", 0755}, {"libexec/imlet/imlet-holder/", 0755}}, "bin",
         "", "", ""},
        {"data that is a file, not a folder", {{"bin/imlet-app", 0755}, {"share/imlet", 0644}}, "bin", "", "", ""},
        {"nothing beside the app", {{"bin/imlet-app", 0755}}, "bin", "", "", ""},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString prefix = path(QStringLiteral("prefix-%1").arg(index++));
        for (const Entry &entry : row.layout) {
            // index was already raised for this row, so index - 1 names the same folder as prefix:
            // in the first row both are prefix-0.
            const QString relative = QStringLiteral("prefix-%1/").arg(index - 1) + QLatin1String(entry.path);
            if (relative.endsWith(QLatin1Char('/')))
                QDir().mkpath(path(relative));
            else
                writeFile(relative, "#!/bin/sh\n", entry.mode);
        }
        // An empty column becomes a null QString, which compares equal to any empty answer.
        const auto below = [&](const char *relative) {
            return *relative ? prefix + QLatin1Char('/') + QLatin1String(relative) : QString();
        };
        const QString folder = below(row.askingFrom);
        EXPECT_EQ(AppLocations::applicationPath(folder), below("bin/imlet-app"));
        EXPECT_EQ(AppLocations::helperPath(folder), below(row.helper));
        EXPECT_EQ(AppLocations::sessionHolderPath(folder), below(row.holder));
        EXPECT_EQ(AppLocations::dataFolder(folder), below(row.data));
    }
}

TEST_F(AppLocationsTest, AnUpdatedBuildNamesTheCurrentLink)
{
    const QString root = path(QStringLiteral(".local/opt/imlet"));
    // Both builds hold the same files, so the path through the link exists once current points to
    // 58.
    for (const char *build : {"57", "58"}) {
        writeFile(QStringLiteral(".local/opt/imlet/%1/bin/imlet-app").arg(build), "#!/bin/sh\n", 0755);
        writeFile(QStringLiteral(".local/opt/imlet/%1/libexec/imlet/imlet").arg(build), "#!/bin/sh\n", 0755);
    }
    const QString running = root + QStringLiteral("/57/bin");

    // Before any switch there is no link: the build names itself.
    EXPECT_EQ(AppLocations::applicationPath(running), root + QStringLiteral("/57/bin/imlet-app"));

    // The question still comes from build 57 while current leads to 58, so the answer has to keep
    // the link's name and not either build number.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/58"), root + QStringLiteral("/current")));
    EXPECT_EQ(AppLocations::applicationPath(running), root + QStringLiteral("/current/bin/imlet-app"));
    EXPECT_EQ(AppLocations::helperPath(root + QStringLiteral("/57/libexec/imlet")),
              root + QStringLiteral("/current/libexec/imlet/imlet"));
    // What runs now still comes from the running build.
    EXPECT_EQ(AppLocations::sessionHolderPath(running), QString());

    // A folder beside the builds that is not one keeps its own paths.
    writeFile(QStringLiteral(".local/opt/imlet/tools/bin/imlet-app"), "#!/bin/sh\n", 0755);
    // current still exists and also holds bin/imlet-app, so the answer here depends on the asking
    // folder not being a build.
    EXPECT_EQ(AppLocations::applicationPath(root + QStringLiteral("/tools/bin")),
              root + QStringLiteral("/tools/bin/imlet-app"));
}

TEST_F(AppLocationsTest, RunningProgramFindsItsOwnFolder)
{
    // Links in the build folder's path are resolved first, so executableFolder() has to give a
    // resolved path as well to match.
    const QString bin = QDir(QStringLiteral(IMLET_BUILD_BIN_DIR)).canonicalPath();
    EXPECT_EQ(AppLocations::executableFolder(), bin);
    EXPECT_EQ(AppLocations::applicationPath(), bin + QStringLiteral("/imlet-app"));
    EXPECT_TRUE(QFileInfo(AppLocations::applicationPath()).isExecutable());
    // The build tree has the holder where an install puts it.
    EXPECT_EQ(AppLocations::sessionHolderPath(), QDir::cleanPath(bin + QStringLiteral("/../libexec/imlet/imlet-holder")));
}
