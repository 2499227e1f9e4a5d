/*
 * Builds the environment for a quiet start and the shell scripts it relies on. environment()
 * writes one shimScript() per opener name into the folder, then puts that folder first on PATH.
 * The end of the window travels in the environment and not in the scripts, so starts that share a
 * folder each keep their own window.
 */
#include "QuietStart.h"

#include "ShellQuote.h"

#include "LaunchEnvironment.h"
#include "AtomicFile.h"
#include "PrivateFolder.h"

#include <QFile>

namespace {

const QString kNone = QStringLiteral("none");
const QString kGio = QStringLiteral("gio");


}

namespace QuietStart {

QStringList openerNames()
{
    return {
        QStringLiteral("open"), QStringLiteral("xdg-open"), kGio,
        QStringLiteral("x-www-browser"), QStringLiteral("www-browser"), QStringLiteral("sensible-browser"),
        QStringLiteral("kde-open"), QStringLiteral("kde-open5"),
    };
}

QByteArray shimScript(const QString &name, const QString &folder)
{
    if (name == kNone)
        return QByteArrayLiteral("#!/bin/sh\nexit 0\n");

    QByteArray script = QByteArrayLiteral(
        "#!/bin/sh\n"
        "# Made by Imlet: someone else started this, so its page doesn't open on this computer.\n");
    // Quoting lets a name or folder with spaces, quotes or a dollar sign reach the shell as plain
    // text.
    script += "shim_name=" + QFile::encodeName(shellQuoted(name)) + "\n";
    script += "shim_folder=" + QFile::encodeName(shellQuoted(folder)) + "\n";
    // An unset value, or one with anything but digits such as 12x, becomes 0, which lies in the
    // past, so the opener works normally.
    script += QByteArrayLiteral(
        "quiet_until=${IMLET_QUIET_UNTIL:-0}\n"
        "case $quiet_until in\n"
        "    ''|*[!0-9]*) quiet_until=0 ;;\n"
        "esac\n");
    // gio has many subcommands; only "gio open" opens pages.
    script += name == kGio
        ? QByteArrayLiteral("if [ \"$1\" = open ] && [ \"$(/bin/date +%s)\" -lt \"$quiet_until\" ]; then\n")
        : QByteArrayLiteral("if [ \"$(/bin/date +%s)\" -lt \"$quiet_until\" ]; then\n");
    script += QByteArrayLiteral(
        "    for arg in \"$@\"; do\n"
        "        case $arg in\n"
        "            http://*|https://*|HTTP://*|HTTPS://*) exit 0 ;;\n"
        "        esac\n"
        "    done\n"
        "fi\n"
        "# Only folders after the last place of this one on PATH are searched: a\n"
        "# shim of another such folder hands on further right, never back here.\n"
        "search=\n"
        "rest=${PATH-");
    script += kDefaultSearchPath.toUtf8();
    // The added colon ends the last entry, so each round can cut at a colon. With
    // PATH=/a:/shim:/b, search is emptied at /shim and ends as /b: alone. An empty entry means the
    // current folder, hence the dot.
    script += QByteArrayLiteral(
        "}:\n"
        "while [ -n \"$rest\" ]; do\n"
        "    dir=${rest%%:*}\n"
        "    rest=${rest#*:}\n"
        "    if [ -n \"$dir\" ] && [ \"$dir\" -ef \"$shim_folder\" ]; then\n"
        "        search=\n"
        "    else\n"
        "        search=$search$dir:\n"
        "    fi\n"
        "done\n"
        "while [ -n \"$search\" ]; do\n"
        "    dir=${search%%:*}\n"
        "    search=${search#*:}\n"
        "    [ -n \"$dir\" ] || dir=.\n"
        "    if [ -f \"$dir/$shim_name\" ] && [ -x \"$dir/$shim_name\" ]; then\n"
        "        exec \"$dir/$shim_name\" \"$@\"\n"
        "    fi\n"
        "done\n"
        "echo \"$shim_name: not found\" >&2\n"
        "exit 127\n");
    return script;
}

QMap<QString, QString> environment(const QMap<QString, QString> &base, const QString &folder,
                                   const QDateTime &now)
{
    QMap<QString, QString> result = base;
    result.insert(QStringLiteral("BROWSER"), kNone);
    // The fallback for each failure below: PATH must not name the folder unless all the shims are
    // in it.
    const QMap<QString, QString> browserOnly = result;

    // A ":" would split the folder into two PATH entries, one of them relative
    // to wherever the started program happens to be.
    if (folder.contains(QLatin1Char(':')))
        return browserOnly;
    // A folder that goes first on PATH runs whatever is put into it, so only
    // one that nobody but the user can put things into qualifies.
    if (!AtomicFile::makePrivateFolder(folder) || !isPrivateFolder(folder, OthersMay::read))
        return browserOnly;
    QStringList names = openerNames();
    // BROWSER names a bare command, so a program finds it only if a shim called none lies on PATH
    // too.
    names.append(kNone);
    for (const QString &name : names) {
        if (!AtomicFile::write(folder + QLatin1Char('/') + name, shimScript(name, folder), 0755))
            return browserOnly;
    }

    const QString basePath = base.value(QStringLiteral("PATH"), kDefaultSearchPath);
    result.insert(QStringLiteral("PATH"), folder + QLatin1Char(':') + basePath);
    // With now at 1000 the window ends at 1060: the shims compare with -lt, so 1059 is still quiet
    // and 1060 is not.
    const qint64 until = now.addSecs(window.count()).toSecsSinceEpoch();
    result.insert(QStringLiteral("IMLET_QUIET_UNTIL"), QString::number(until));
    return result;
}

}
