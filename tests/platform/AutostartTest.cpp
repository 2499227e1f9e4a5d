#include "Autostart.h"
#include "DesktopEntry.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// What the desktop's own validator says about a file; empty when it finds
// nothing wrong (its hints about categories aside).
QString validatorComplaints(const QString &path)
{
    QProcess validator;
    validator.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validator.waitForFinished(60000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString said = QString::fromUtf8(validator.readAllStandardOutput() + validator.readAllStandardError());
    if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0)
        return said.isEmpty() ? QStringLiteral("desktop-file-validate failed") : said;
    QStringList faults;
    for (const QString &line : said.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.contains(QLatin1String("error:")) || line.contains(QLatin1String("warning:")))
            faults << line;
    }
    return faults.join(QLatin1Char('\n'));
}

class AutostartTest : public Sandbox
{
protected:
    QString entryPath() const { return path(".config/autostart/imlet.desktop"); }
};

TEST_F(AutostartTest, OnWritesAnEntryTheDesktopAcceptsAndOffDeletesIt)
{
    const Autostart autostart;
    ASSERT_EQ(autostart.entryPath(), entryPath()) << "the entry lies under XDG_CONFIG_HOME";
    EXPECT_FALSE(autostart.isEnabled());

    // A path with a space and a percent sign, which the Exec rules reserve.
    const QString application = home() + "/Imlet 100%/bin/imlet-app";
    const Autostart::Result on = autostart.enable(application);
    ASSERT_TRUE(on.ok) << on.error.toStdString();
    EXPECT_TRUE(autostart.isEnabled());
    EXPECT_EQ(validatorComplaints(entryPath()), QString());

    const std::optional<DesktopEntry> entry = DesktopEntry::read(entryPath());
    ASSERT_TRUE(entry);
    const QString exec = entry->value("Exec").value_or(QString());
    EXPECT_TRUE(exec.endsWith(" --autostart")) << exec.toStdString();
    EXPECT_EQ(exec, DesktopEntry::execValue({application, "--autostart"}));
    EXPECT_EQ(entry->value("X-GNOME-Autostart-enabled"), "true");

    // On again replaces the entry, it does not fail on it.
    EXPECT_TRUE(autostart.enable(application).ok);

    EXPECT_TRUE(autostart.disable().ok);
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    EXPECT_FALSE(autostart.isEnabled());
    EXPECT_TRUE(autostart.disable().ok) << "an entry that is gone already is no failure";
}

// The desktop's settings switch an entry off in place; what is in the way of
// a file is no entry, and reading it must not hang the page.
TEST_F(AutostartTest, StatusIsReadFromWhatIsThere)
{
    struct Row {
        const char *name;
        QByteArray content; // empty: see `make`
        bool enabled;
    };
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=Imlet\nExec=imlet-app --autostart\n";
    const std::vector<Row> rows{
        {"plain entry", head, true},
        {"hidden", head + "Hidden=true\n", false},
        {"switched off by the desktop", head + "X-GNOME-Autostart-enabled=false\n", false},
        {"switched on again", head + "X-GNOME-Autostart-enabled=true\n", true},
        {"no entry group", "Type=Application\n", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(".config/autostart/imlet.desktop", row.content, 0644);
        EXPECT_EQ(Autostart().isEnabled(), row.enabled);
    }

    // A FIFO would block a plain open until someone writes into it.
    QFile::remove(entryPath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(entryPath()).constData(), 0600), 0);
    EXPECT_FALSE(Autostart().isEnabled());
    QFile::remove(entryPath());

    // A link to an entry kept elsewhere is that entry.
    const QString kept = writeFile("dotfiles/imlet.desktop", head, 0644);
    ASSERT_TRUE(QFile::link(kept, entryPath()));
    EXPECT_TRUE(Autostart().isEnabled());
}

TEST_F(AutostartTest, AFileInTheWayOfTheFolderRefusesOn)
{
    QDir().mkpath(path(".config"));
    writeFile(".config/autostart", "not a folder", 0644);
    const Autostart autostart;
    const Autostart::Result on = autostart.enable("/usr/bin/imlet-app");
    EXPECT_FALSE(on.ok);
    EXPECT_FALSE(on.error.isEmpty());
    EXPECT_FALSE(autostart.isEnabled());
    EXPECT_EQ(readFile(path(".config/autostart")), "not a folder") << "the stranger's file is left alone";
}

} // namespace
