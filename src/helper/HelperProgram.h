#pragma once

#include "HelperArguments.h"
#include "ImletStatusFile.h"

#include "ProjectRegistry.h"
#include "RegistryFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

// The command-line helper: lists imlets, tells what runs, and asks the
// running application to start, stop, restart or show one. It reads the
// registry with the application's own code, reads the status file the
// application keeps beside it, and sends commands over the session bus.
class HelperProgram
{
public:
    enum ExitStatus { success = 0, failure = 1, wrongUsage = 2 };

    // How `start` and `open` reach an application that is not running: this
    // executable is launched with an imlet link. IMLET_APP_EXECUTABLE, when
    // set, names the executable instead of imlet-app beside the helper; the
    // tests point it at a stand-in.
    inline static const char *const kAppVariable = "IMLET_APP_EXECUTABLE";

    HelperProgram(QTextStream &out, QTextStream &err);

    // `arguments` without the program name; returns the exit status.
    int run(const QStringList &arguments);

    static QString usage();
    static QString applicationPath();

private:
    int list(const HelperArguments &arguments);
    int status(const HelperArguments &arguments);
    int control(const HelperArguments &arguments);
    int show(const HelperArguments &arguments);

    std::optional<ProjectRegistry> loadRegistry();
    std::optional<ProjectRecord> findImlet(const QString &text);
    bool launchApplication(const QString &link);
    // Polls the status file until it shows the command's effect, fails, or
    // the wait runs out. With `staleStamp` set, the application was just
    // launched: only a status file written since then counts.
    int waitForEffect(const HelperArguments &arguments, const ProjectRecord &record,
                      const QList<ImletStatusFile::Run> &before, bool launched,
                      const std::optional<FileStamp> &staleStamp);
    int fail(const QString &line);

    QTextStream &m_out;
    QTextStream &m_err;
    QString m_registryPath;
    QString m_statusPath;
};
