/*
 * Checks how the XDG base folders, the home folder, the runtime folder and a leading tilde are
 * worked out from the environment and the account database. The tests change environment variables
 * of the running process and call the functions again, so they rely on nothing being cached
 * between calls. Most are tables in which an empty expected value stands for a fallback that is
 * computed when the row runs. The runtime folder also depends on the mode and owner of real
 * folders, which are made on disk first.
 */
#include "XdgPaths.h"

#include "support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// GoogleTest finds this through argument-dependent lookup, so it has to stand in the global
// namespace where QString lives. Failures then show readable text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

// The Sandbox puts every variable touched here back when a test ends.
class XdgPathsTest : public Sandbox
{
protected:
    // Keeps an unset variable apart from one set to the empty string; both occur as rows, and the
    // code under test must treat them alike.
    static void setOrUnset(const char *name, const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    // Reads the password database and leaves HOME out of it, giving the tests an independent value
    // to compare with. The entry lives in storage that a later lookup may overwrite, so it is
    // turned into a QString at once. cleanPath makes it comparable with the tidied result.
    static QString accountHome()
    {
        const struct passwd *entry = ::getpwuid(::getuid());
        return entry ? QDir::cleanPath(QFile::decodeName(entry->pw_dir)) : QString();
    }
};

TEST_F(XdgPathsTest, BaseFoldersTakeOnlyAbsoluteSettings)
{
    struct Folder {
        const char *variable;
        std::function<QString()> read;
        QString fallback; // below HOME
    };
    const Folder folders[] = {
        {"XDG_DATA_HOME", XdgPaths::dataHome, QStringLiteral("/.local/share")},
        {"XDG_CONFIG_HOME", XdgPaths::configHome, QStringLiteral("/.config")},
        {"XDG_STATE_HOME", XdgPaths::stateHome, QStringLiteral("/.local/state")},
        {"XDG_CACHE_HOME", XdgPaths::cacheHome, QStringLiteral("/.cache")},
    };
    struct Setting {
        const char *name;
        std::optional<QByteArray> value;
        QString expected; // empty: the fallback below HOME
    };
    // The XDG specification has relative values ignored, so those rows expect the fallback just
    // like unset and empty. The ":/data" row is there because Qt itself takes paths starting with
    // a colon for resources. In the last row "/srv//a/../b/" loses the double slash, the "a/.."
    // pair and the trailing slash and becomes "/srv/b".
    const Setting settings[] = {
        {"unset", std::nullopt, {}},
        {"empty", QByteArray(""), {}},
        {"relative", QByteArray("relative/data"), {}},
        {"relative from here", QByteArray("./data"), {}},
        {"Qt resource path is not absolute", QByteArray(":/data"), {}},
        {"absolute", QByteArray("/srv/imlet-data"), QStringLiteral("/srv/imlet-data")},
        {"absolute with doubled slash, dots and a trailing slash", QByteArray("/srv//a/../b/"),
         QStringLiteral("/srv/b")},
    };

    for (const Folder &folder : folders) {
        // Every setting is tried on every variable, 4 times 7 checks. A row leaves its value
        // behind, which does no harm because the next one sets or unsets the same variable first.
        for (const Setting &setting : settings) {
            SCOPED_TRACE(std::string(folder.variable) + ": " + setting.name);
            setOrUnset(folder.variable, setting.value);
            // With XDG_STATE_HOME set to "./data", for example, the expected folder is the
            // sandbox's home followed by "/.local/state".
            const QString expected = setting.expected.isEmpty() ? home() + folder.fallback : setting.expected;
            EXPECT_EQ(folder.read(), expected);
        }
    }
}

TEST_F(XdgPathsTest, ImletFoldersFollowTheEnvironmentOnEveryCall)
{
    qputenv("XDG_DATA_HOME", "/d");
    qputenv("XDG_CONFIG_HOME", "/c");
    qputenv("XDG_STATE_HOME", "/s");
    EXPECT_EQ(XdgPaths::imletDataFolder(), QStringLiteral("/d/Imlet"));
    EXPECT_EQ(XdgPaths::formerDataFolder(), QStringLiteral("/d/Tillerbook"));
    EXPECT_EQ(XdgPaths::imletConfigFolder(), QStringLiteral("/c/Imlet"));
    EXPECT_EQ(XdgPaths::imletLogsFolder(), QStringLiteral("/s/Imlet/Logs"));

    // Read again, not remembered from the first call.
    qputenv("XDG_DATA_HOME", "/elsewhere");
    EXPECT_EQ(XdgPaths::imletDataFolder(), QStringLiteral("/elsewhere/Imlet"));

    // A home of "/" must not give "//.local/share".
    qputenv("HOME", "/");
    // These variables win over HOME, so they have to go before the new home can show in the
    // results.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    EXPECT_EQ(XdgPaths::imletDataFolder(), QStringLiteral("/.local/share/Imlet"));
    EXPECT_EQ(XdgPaths::imletConfigFolder(), QStringLiteral("/.config/Imlet"));
    EXPECT_EQ(XdgPaths::imletLogsFolder(), QStringLiteral("/.local/state/Imlet/Logs"));
    qputenv("XDG_DATA_HOME", "/");
    // A base of "/" already ends in a slash; joining must give "/Imlet" and not "//Imlet".
    EXPECT_EQ(XdgPaths::imletDataFolder(), QStringLiteral("/Imlet"));
}

TEST_F(XdgPathsTest, HomeComesFromTheAccountWhenHomeIsNotSet)
{
    struct Row {
        const char *name;
        std::optional<QByteArray> value;
        QString expected; // empty: the account's home
    };
    const Row rows[] = {
        {"set", QByteArray("/home/someone"), QStringLiteral("/home/someone")},
        {"set untidily", QByteArray("/home//someone/"), QStringLiteral("/home/someone")},
        {"unset", std::nullopt, {}},
        {"empty", QByteArray(""), {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        setOrUnset("HOME", row.value);
        // The account's home is looked up only for the rows that leave expected empty, the unset
        // and the empty HOME.
        EXPECT_EQ(XdgPaths::home(), row.expected.isEmpty() ? accountHome() : row.expected);
    }
    // The folders below home must use the same fallback, so with both variables gone the config
    // folder lies in the account's home.
    qunsetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(XdgPaths::configHome(), accountHome() + QStringLiteral("/.config"));
}

TEST_F(XdgPathsTest, RuntimeFolderOnlyWhenPrivateAndOurs)
{
    const QString base = path(QStringLiteral("run"));
    QDir().mkpath(base);
    struct Row {
        const char *name;
        // A function and not a value, so that the folder or file is made only when its row runs.
        std::function<QByteArray()> prepare; // gives the value of XDG_RUNTIME_DIR
        bool used;
    };
    // The mode is set by a separate chmod because the one mkpath gives depends on the process's
    // umask. The result is the encoded path, ready to be put into the environment.
    const auto folderWithMode = [&](const char *name, mode_t mode) {
        const QString folder = base + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), mode);
        return QFile::encodeName(folder);
    };
    // Only mode 0700 is accepted. 0710 gives the group no more than the right to enter, and that
    // is already enough to refuse the folder. The plain file also has mode 0700, so it can fail
    // only for not being a folder.
    const Row rows[] = {
        {"private folder", [&] { return folderWithMode("private", 0700); }, true},
        {"folder others may enter", [&] { return folderWithMode("open", 0755); }, false},
        {"folder the group may enter", [&] { return folderWithMode("group", 0710); }, false},
        {"a file, not a folder",
         [&] { return QFile::encodeName(writeFile(QStringLiteral("run/file"), "x", 0700)); }, false},
        {"missing folder", [&] { return QFile::encodeName(base + QStringLiteral("/missing")); }, false},
        {"relative", [] { return QByteArray("run/private"); }, false},
        {"empty", [] { return QByteArray(); }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Has to come before the lookup, which inspects what is on disk at the time of the call.
        const QByteArray value = row.prepare();
        qputenv("XDG_RUNTIME_DIR", value);
        // A refused folder gives an empty string and no substitute, so callers have to be ready
        // for having no runtime folder.
        EXPECT_EQ(XdgPaths::runtimeDir(), row.used ? QFile::decodeName(value) : QString());
    }
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(XdgPaths::runtimeDir(), QString());

    // Only root can hand a folder to somebody else; elsewhere the row says nothing.
    const QByteArray foreign = folderWithMode("foreign", 0700);
    // The mode is still 0700 after the change of owner, so the owner is the only thing that sets
    // this folder apart from the accepted one.
    if (::chown(foreign.constData(), 65534, 65534) == 0) {
        qputenv("XDG_RUNTIME_DIR", foreign);
        EXPECT_EQ(XdgPaths::runtimeDir(), QString()) << "a private folder of another user";
    }
}

TEST_F(XdgPathsTest, ExpandTildeOnlyAtTheStart)
{
    const struct passwd *root = ::getpwnam("root");
    ASSERT_NE(root, nullptr);
    // Copied before any other lookup, since expandTilde may query the account database too and
    // getpwnam reuses its storage.
    const QString rootHome = QFile::decodeName(root->pw_dir);

    struct Row {
        const char *name;
        QByteArray home;
        QString input;
        QString expected; // "<home>" and "<root>" stand for those folders
    };
    // Only a tilde in the first position counts, and what stands between it and the first slash
    // names the user. Text that can't be expanded comes back unchanged, including
    // "~no-such-user-imlet/x". With "/" as home, "~/x" must become "/x" without a doubled slash.
    const Row rows[] = {
        {"bare tilde", "/home/me", QStringLiteral("~"), QStringLiteral("<home>")},
        {"tilde and slash", "/home/me", QStringLiteral("~/"), QStringLiteral("<home>/")},
        {"path below home", "/home/me", QStringLiteral("~/x/y"), QStringLiteral("<home>/x/y")},
        {"another user's home", "/home/me", QStringLiteral("~root/x"), QStringLiteral("<root>/x")},
        {"another user alone", "/home/me", QStringLiteral("~root"), QStringLiteral("<root>")},
        {"unknown user stays as written", "/home/me", QStringLiteral("~no-such-user-imlet/x"),
         QStringLiteral("~no-such-user-imlet/x")},
        {"tilde at the end", "/home/me", QStringLiteral("x~"), QStringLiteral("x~")},
        {"tilde as a later component", "/home/me", QStringLiteral("/a/~"), QStringLiteral("/a/~")},
        {"tilde after a space", "/home/me", QStringLiteral(" ~/x"), QStringLiteral(" ~/x")},
        {"empty path", "/home/me", QString(), QString()},
        {"home is the root folder", "/", QStringLiteral("~/x"), QStringLiteral("/x")},
        {"bare tilde, home is the root folder", "/", QStringLiteral("~"), QStringLiteral("/")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qputenv("HOME", row.home);
        QString expected = row.expected;
        // For "~/x/y" the pattern "<home>/x/y" becomes "/home/me/x/y". Rows without a placeholder
        // pass through both replacements unchanged.
        expected.replace(QStringLiteral("<home>"), QString::fromUtf8(row.home));
        expected.replace(QStringLiteral("<root>"), rootHome);
        EXPECT_EQ(XdgPaths::expandTilde(row.input), expected);
    }
}
