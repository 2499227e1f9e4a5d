#pragma once

#include "AppPresence.h"
#include "HelperArguments.h"
#include "ImletStatusFile.h"

#include "ProjectRegistry.h"
#include "RegistryFile.h"

#include <QDeadlineTimer>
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
    // executable is launched, on its own for a start (which is then sent to
    // it, once it takes commands, and answered like any other) and with an
    // imlet link for an open. IMLET_APP_EXECUTABLE, when set, names the
    // executable instead of imlet-app beside the helper; the tests point it
    // at a stand-in.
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
    // Starts the application on its own; its pid, or nothing after saying why not.
    std::optional<qint64> launchApplication(const QStringList &arguments);
    // Waits until the application launched as `pid` takes commands: it has
    // written a status file since `staleStamp` and owns its bus name. Nothing,
    // after saying why, when it exits first or the wait runs out.
    std::optional<AppPresence::Reading> waitForLaunchedApp(qint64 pid, const std::optional<FileStamp> &staleStamp,
                                                           const ProjectRecord &record,
                                                           const HelperArguments &arguments,
                                                           const QDeadlineTimer &deadline);
    // Polls the status file until it shows the effect of `command`, the run
    // fails, the application quits, or the wait runs out.
    int waitForEffect(HelperArguments::Command command, const HelperArguments &arguments,
                      const ProjectRecord &record, const QList<ImletStatusFile::Run> &before,
                      const QDeadlineTimer &deadline);
    int fail(const QString &line);

    QTextStream &m_out;
    QTextStream &m_err;
    QString m_registryPath;
    QString m_statusPath;
};
