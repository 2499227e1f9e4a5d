/*
 * Carries out one invocation, from its arguments to its exit status. run() parses, sets the
 * registry and status paths that the other methods read, and then hands over to one method per
 * kind of command. start, stop and restart go over the session bus and are then followed in the
 * status file, while open is passed on by launching the application with an address. Methods that
 * return an optional have already reported their failure through fail(), so callers just return
 * failure without a second message.
 */
#include "HelperProgram.h"

#include "AppPresence.h"
#include "BridgeSender.h"
#include "CLICommand.h"
#include "CommandEffect.h"
#include "HelperFormat.h"
#include "ImletLookup.h"

#include "LaunchKind.h"
#include "RegistryCodec.h"
#include "RegistryLocation.h"
#include "StatusWord.h"
#include "UuidText.h"
#include "AppLocations.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <unistd.h>

#ifndef IMLET_HELPER_VERSION
// Stands in when the build doesn't define the version, so that --version still prints something.
#define IMLET_HELPER_VERSION "unknown"
#endif

namespace {

using Command = HelperArguments::Command;

// The longest pause between two looks at the status file, both while a launched application comes
// up and while a command takes effect.
constexpr std::chrono::milliseconds kPollInterval{100};

// What is left for the bus call. An expired deadline gives zero, which BridgeSender::ask raises to
// one millisecond so that the call still leaves.
std::chrono::milliseconds remaining(const QDeadlineTimer &deadline)
{
    return std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
}

// Which of an imlet's entries `list` shows: an imlet can be listed twice,
// once with its ended managed run and once as a copy running outside.
int rank(const QString &state)
{
    // A lower place wins. An imlet with a failed run (5) and a copy outside (4) is listed as
    // outside, and a state that isn't in the list ranks 7, behind stopped.
    static const QStringList order{StatusWord::kRunning, StatusWord::kStarting, StatusWord::kStopping,
                                   StatusWord::kUnhealthy, StatusWord::kOutside, StatusWord::kFailed,
                                   StatusWord::kStopped};
    const qsizetype at = order.indexOf(state);
    return at < 0 ? int(order.size()) : int(at);
}

QString shownState(const QList<ImletStatusFile::Run> &runs)
{
    const ImletStatusFile::Run *best = nullptr;
    for (const ImletStatusFile::Run &run : runs) {
        // The strict comparison keeps the first of two entries of equal rank. best points into
        // runs, so it is good only within this function.
        if (!best || rank(run.state) < rank(best->state))
            best = &run;
    }
    return best ? best->state : StatusWord::kStopped;
}

}

// The streams stay the caller's and must outlive this object, which writes to them throughout
// run().
HelperProgram::HelperProgram(QTextStream &out, QTextStream &err)
    : m_out(out)
    , m_err(err)
{
}

// The text repeats facts that are kept elsewhere: the commands and options of
// HelperArguments::parse, the 15 seconds of kDefaultWait and the exit statuses. A change there has
// to be made here too.
QString HelperProgram::usage()
{
    return QStringLiteral(
        "Usage: imlet <command> [options]\n"
        "\n"
        "Commands:\n"
        "  list                  every imlet with its id, launch kind and state\n"
        "  status                what runs now: state, ports, address, process group\n"
        "  start <name or id>    start an imlet and wait until it runs\n"
        "  stop <name or id>     stop an imlet and wait until it has stopped\n"
        "  restart <name or id>  restart an imlet and wait until it runs again\n"
        "  open <name or id>     show an imlet in Imlet\n"
        "\n"
        "Options:\n"
        "  --json                print JSON (list, status)\n"
        "  --no-wait             return once Imlet has taken the command, without waiting\n"
        "                        for its effect\n"
        "  --timeout SECONDS     how long start, stop and restart wait, for Imlet's answer\n"
        "                        and for the effect together (default 15)\n"
        "  -h, --help            show this help\n"
        "  -V, --version         show the version\n"
        "\n"
        "A name is matched without regard to letter case; an id must be given in full.\n"
        "When Imlet isn't running, start launches it to start the imlet.\n"
        "\n"
        "Environment:\n"
        "  IMLET_REGISTRY        the registry file (default ~/.local/share/Imlet/projects.json)\n"
        "  IMLET_APP_EXECUTABLE  the application to launch instead of imlet-app (for testing)\n"
        "\n"
        "Exit status: 0 on success, 1 on a failure, 2 on wrong usage.\n");
}

QString HelperProgram::applicationPath()
{
    // A variable that is set but empty counts as not set, so the usual location is used.
    const QString chosen = qEnvironmentVariable(kAppVariable);
    if (!chosen.isEmpty())
        return chosen;
    return AppLocations::applicationPath();
}

int HelperProgram::run(const QStringList &arguments)
{
    const ParsedArguments parsed = HelperArguments::parse(arguments);
    if (!parsed.arguments) {
        // A mistake gets one line that says what was wrong; only a bare
        // "imlet" gets the whole usage.
        if (!parsed.error.isEmpty())
            m_err << "imlet: " << HelperFormat::shown(parsed.error) << " \"imlet --help\" shows how it is used.\n";
        else
            m_err << usage();
        // Each way out of run() flushes what it wrote, so the text is out before the caller gets
        // the exit status.
        m_err.flush();
        return wrongUsage;
    }

    const Command command = parsed.arguments->command;
    if (command == Command::help || command == Command::version) {
        if (command == Command::help)
            m_out << usage();
        else
            m_out << "imlet " << IMLET_HELPER_VERSION << '\n';
        m_out.flush();
        return success;
    }

    // Finding the registry may move the folder of the former name into
    // place, which asking for help should not do.
    m_registryPath = RegistryLocation::registryFilePath();
    // The status file is looked for beside the registry, so choosing another registry also chooses
    // another status file. Both paths must be set before the dispatch below.
    m_statusPath = ImletStatusFile::pathBeside(m_registryPath);

    int exitStatus = success;
    switch (command) {
    // These two have returned above; the cases only complete the switch over the commands.
    case Command::help:
    case Command::version: break;
    case Command::list: exitStatus = list(*parsed.arguments); break;
    case Command::status: exitStatus = status(*parsed.arguments); break;
    case Command::start:
    case Command::stop:
    case Command::restart: exitStatus = control(*parsed.arguments); break;
    case Command::open: exitStatus = show(*parsed.arguments); break;
    }
    m_out.flush();
    m_err.flush();
    return exitStatus;
}

// Writes one line and returns the exit status, so a caller can end with "return fail(...)". The
// line is printed as given: text from files or from the bus has to go through shown() first.
int HelperProgram::fail(const QString &line)
{
    m_err << "imlet: " << line << '\n';
    return failure;
}

std::optional<ProjectRegistry> HelperProgram::loadRegistry()
{
    const RegistryFile::ReadResult file = RegistryFile::read(m_registryPath);
    // A registry that doesn't exist yet is an empty one, not an error: list then says there are no
    // imlets and succeeds. A file that is there but can't be read or decoded is a failure.
    if (!file.exists)
        return ProjectRegistry::empty();
    if (!file.error.isEmpty()) {
        // The reading error names the file and what went wrong already.
        fail(HelperFormat::shown(file.error));
        return std::nullopt;
    }
    RegistryCodec::Decoded decoded = RegistryCodec::decode(file.bytes);
    if (!decoded) {
        fail(QStringLiteral("the registry %1 could not be read: %2")
                 .arg(m_registryPath, HelperFormat::shown(decoded.error)));
        return std::nullopt;
    }
    return std::move(*decoded.registry);
}

// Loads the registry afresh and looks up the one imlet meant by a name or id. When this returns
// nothing the reason has been printed, whether the registry or the lookup was at fault.
std::optional<ProjectRecord> HelperProgram::findImlet(const QString &text)
{
    const std::optional<ProjectRegistry> registry = loadRegistry();
    if (!registry)
        return std::nullopt;
    const ImletLookup lookup = ImletLookup::find(registry->projects, text);
    if (!lookup.record) {
        fail(lookup.errorLine(text));
        return std::nullopt;
    }
    return lookup.record;
}

int HelperProgram::list(const HelperArguments &arguments)
{
    const std::optional<ProjectRegistry> registry = loadRegistry();
    if (!registry)
        return failure;
    const AppPresence::Reading presence = AppPresence::read(m_statusPath);

    QList<HelperFormat::ListRow> rows;
    for (const ProjectRecord &record : registry->projects) {
        // The status is looked at only when the application runs. A file left behind by an ended
        // one may still list runs, so without the application each imlet is shown as stopped.
        const QString state = presence.running ? shownState(presence.status->runsOf(record.id))
                                               : StatusWord::kStopped;
        rows.append({record.id, record.name, rawValue(record.launch.kind), state});
    }

    // JSON is decided first, so an empty list still prints a document a program can parse rather
    // than a sentence.
    if (arguments.json)
        m_out << QString::fromUtf8(HelperFormat::listJson(presence.running, rows));
    else if (rows.isEmpty())
        m_out << "There are no imlets yet.\n";
    else
        m_out << HelperFormat::listTable(rows);
    return success;
}

// Works from the status file alone, so it answers even when the registry can't be read. That the
// application isn't running is an answer too, and the exit status is success.
int HelperProgram::status(const HelperArguments &arguments)
{
    const AppPresence::Reading presence = AppPresence::read(m_statusPath);
    const QList<ImletStatusFile::Run> runs = presence.running ? presence.status->activeRuns()
                                                             : QList<ImletStatusFile::Run>();
    if (arguments.json)
        m_out << QString::fromUtf8(HelperFormat::statusJson(presence.running, runs));
    else if (!presence.running)
        m_out << "Imlet isn't running.\n";
    else if (runs.isEmpty())
        m_out << "Nothing is running.\n";
    else
        m_out << HelperFormat::statusTable(runs);
    return success;
}

int HelperProgram::control(const HelperArguments &arguments)
{
    // The imlet is looked up before anything is launched or sent, so a mistyped name doesn't bring
    // up the application.
    const std::optional<ProjectRecord> record = findImlet(arguments.target);
    if (!record)
        return failure;
    // A copy, because a restart without a running application becomes a start below. From there on
    // the word, the messages and the wait follow this copy, not arguments.command.
    Command command = arguments.command;
    const QString name = HelperFormat::shown(record->name);
    // Only a start script leaves a run in the status file; the other kinds
    // open a file, folder or address and are done once the app has answered.
    const bool waits = !arguments.noWait && (record->isCommand() || command == Command::stop);
    // One wait covers the launch, the answer and the effect.
    const QDeadlineTimer deadline(arguments.wait);

    AppPresence::Reading presence = AppPresence::read(m_statusPath);
    bool launched = false;
    if (!presence.running) {
        if (command == Command::stop)
            return fail(QStringLiteral("Imlet isn't running, so it can't stop %1.").arg(name));
        // Without the application nothing of the imlet runs under it, so a
        // restart is a start.
        command = Command::start;
        // Taken before the launch. Afterwards the new application may already have written its
        // first file, which would then pass for the stale one and be waited on in vain. Without an
        // old file there is no stamp, and whichever file appears counts as new.
        const std::optional<FileStamp> stale = RegistryFile::stamp(m_statusPath);
        const std::optional<qint64> pid = launchApplication(QStringList());
        if (!pid)
            return failure;
        const std::optional<AppPresence::Reading> up = waitForLaunchedApp(*pid, stale, *record, arguments, deadline);
        if (!up)
            return failure;
        // Replaces the reading from before the launch, so the entries compared below come from the
        // application that will take the command.
        presence = *up;
        launched = true;
    }

    const QString word = HelperArguments::word(command);
    // Must be read before the command is sent. An entry the command itself produced would
    // otherwise count as old, and a restart would never be seen as done.
    const QList<ImletStatusFile::Run> before = presence.status->runsOf(record->id);
    // Gets what the launch has left over: with a wait of 15 seconds and a launch that took 4, the
    // answer may take 11.
    const BridgeSender::Answer answer = BridgeSender::ask(CLICommand{word, record->id}, remaining(deadline));
    switch (answer.kind) {
    case BridgeSender::Answer::Kind::answered:
        // An answer is not yet success. The application may have refused the command, and its own
        // reason is printed when it gave one.
        if (!answer.outcome.carriedOut) {
            if (answer.outcome.reason.isEmpty())
                return fail(QStringLiteral("Imlet didn't %1 %2.").arg(word, name));
            return fail(HelperFormat::shown(answer.outcome.reason));
        }
        break;
    case BridgeSender::Answer::Kind::denied:
        return fail(QStringLiteral("Imlet refused to %1 %2: %3").arg(word, name, HelperFormat::shown(answer.detail)));
    case BridgeSender::Answer::Kind::quit:
        return fail(QStringLiteral("Imlet quit before %1 could %2.").arg(name, word));
    case BridgeSender::Answer::Kind::noAnswer:
        // Names the whole wait the user asked for, although a launch may have used up part of it.
        return fail(
            QStringLiteral("Imlet didn't answer within %1.").arg(HelperFormat::seconds(arguments.wait.count())));
    case BridgeSender::Answer::Kind::unreachable:
        return fail(QStringLiteral("Imlet can't be reached on the session bus: %1.")
                        .arg(HelperFormat::shown(answer.detail)));
    }

    // The answer is enough here, with --no-wait or for a start or restart that leaves no run to
    // follow. After a launch the command can only be a start, since stop has returned and restart
    // was turned into one.
    if (!waits) {
        if (launched)
            m_out << "Launched Imlet to start " << name << ".\n";
        else
            m_out << "Asked Imlet to " << word << ' ' << name << ".\n";
        return success;
    }
    return waitForEffect(command, arguments, *record, before, deadline);
}

// Polls until the application launched as pid, or another that it handed over to, counts as
// running, and returns that reading. Nothing is returned once the process is gone with no
// application running, or when the deadline has passed; both have then been reported.
std::optional<AppPresence::Reading> HelperProgram::waitForLaunchedApp(qint64 pid,
                                                                      const std::optional<FileStamp> &staleStamp,
                                                                      const ProjectRecord &record,
                                                                      const HelperArguments &arguments,
                                                                      const QDeadlineTimer &deadline)
{
    const QString name = HelperFormat::shown(record.name);
    for (;;) {
        // The app takes commands once it has written its first status file;
        // the file left by an earlier, ended launch says nothing about it.
        if (const std::optional<FileStamp> stamp = RegistryFile::stamp(m_statusPath); stamp && stamp != staleStamp) {
            // A new stamp alone isn't enough. The application must also own its name on the bus,
            // or the command sent next would find no one, so the loop goes on until both hold.
            AppPresence::Reading presence = AppPresence::read(m_statusPath);
            if (presence.running)
                return presence;
        }
        if (!AppPresence::processLives(pid)) {
            // A launch that meets an Imlet started meanwhile hands over to it
            // and exits; that one answers instead.
            AppPresence::Reading presence = AppPresence::read(m_statusPath);
            // The stamp isn't compared here: the application that took over may have written its
            // file before the launch. The reading itself checks that its process is alive and owns
            // the bus name.
            if (presence.running)
                return presence;
            fail(QStringLiteral("Imlet quit before %1 could start.").arg(name));
            return std::nullopt;
        }
        // Tested after the looks above, so even a wait of zero checks once before giving up.
        if (deadline.hasExpired()) {
            fail(QStringLiteral("Imlet didn't report on %1 within %2.")
                     .arg(name, HelperFormat::seconds(arguments.wait.count())));
            return std::nullopt;
        }
        // Sleeps 100 milliseconds, or less near the end: with 30 left it sleeps 30, and the next
        // round takes a last look. The floor of 1 keeps the loop from spinning.
        QThread::msleep(std::min<qint64>(kPollInterval.count(), std::max<qint64>(deadline.remainingTime(), 1)));
    }
}

// Neither asks the bus nor waits. The address goes to a newly launched application, which hands it
// over if one already runs, so success means that the launch worked, not that the imlet is on the
// screen.
int HelperProgram::show(const HelperArguments &arguments)
{
    const std::optional<ProjectRecord> record = findImlet(arguments.target);
    if (!record)
        return failure;
    if (!launchApplication({QStringLiteral("imlet://open/") + uuidText(record->id)}))
        return failure;
    m_out << "Asked Imlet to show " << HelperFormat::shown(record->name) << ".\n";
    return success;
}

std::optional<qint64> HelperProgram::launchApplication(const QStringList &arguments)
{
    const QString path = applicationPath();
    const QFileInfo app(path);
    // Checked beforehand to give a clear message. isFile() is needed beside the execute
    // permission, since a folder usually has that permission too.
    if (path.isEmpty() || !app.isFile() || ::access(QFile::encodeName(path).constData(), X_OK) != 0) {
        fail(QStringLiteral("Imlet's application %1 is missing, so it can't be launched.").arg(path));
        return std::nullopt;
    }
    // The application outlives the helper and talks to no terminal: its
    // output would otherwise land in the shell long after the prompt.
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    // Detached, so the application keeps running when the local QProcess is destroyed on return.
    // Program, arguments and redirections must be set before this call. The pid lets
    // waitForLaunchedApp notice an early exit.
    if (!process.startDetached(&pid)) {
        fail(QStringLiteral("Imlet's application %1 could not be launched: %2.").arg(path, process.errorString()));
        return std::nullopt;
    }
    return pid;
}

// Follows the status file after the command was accepted, until CommandEffect::judge reports done
// or failed, the application is gone or the deadline passes. before holds the imlet's entries from
// before the command.
int HelperProgram::waitForEffect(Command command, const HelperArguments &arguments, const ProjectRecord &record,
                                 const QList<ImletStatusFile::Run> &before, const QDeadlineTimer &deadline)
{
    const QString word = HelperArguments::word(command);
    const QString name = HelperFormat::shown(record.name);
    std::optional<ImletStatusFile::Run> last;

    for (;;) {
        // Read directly rather than through AppPresence, so no bus call is made on each round; the
        // process behind the pid is checked below.
        const std::optional<ImletStatusFile> snapshot = ImletStatusFile::read(m_statusPath);
        // The application deletes its status file when it quits; one that
        // ended without quitting leaves it behind with its pid.
        if ((!snapshot && !QFileInfo::exists(m_statusPath))
            || (snapshot && !AppPresence::processLives(snapshot->appPID)))
            return fail(QStringLiteral("Imlet quit before %1 could %2.").arg(name, word));

        // Without a snapshot the file exists but couldn't be read this time. That is no sign of a
        // quit, so the next round tries again.
        if (snapshot) {
            const CommandEffect::Result effect = CommandEffect::judge(command, before, snapshot->runsOf(record.id));
            // Kept for the timeout message. It is overwritten on each readable round, also with
            // nothing, so an entry that has since vanished is reported as stopped.
            last = effect.run;
            if (effect.outcome == CommandEffect::Outcome::done) {
                // stateLine escapes the name itself, so it gets the name as registered and not the
                // prepared one.
                m_out << HelperFormat::stateLine(record.name, effect.run) << '\n';
                return success;
            }
            if (effect.outcome == CommandEffect::Outcome::failed) {
                QString line = HelperFormat::stateLine(record.name, effect.run);
                if (effect.run && !effect.run->log.isEmpty())
                    line += QStringLiteral("; its log is ") + HelperFormat::shown(effect.run->log);
                return fail(line);
            }
        }

        // Comes after the look at the file, so a command whose answer used up the whole wait still
        // has its effect checked once.
        if (deadline.hasExpired()) {
            const QString limit = HelperFormat::seconds(arguments.wait.count());
            const QString state = last ? HelperFormat::shown(last->state) : StatusWord::kStopped;
            return fail(QStringLiteral("%1 didn't %2 within %3; Imlet shows it as %4.").arg(name, word, limit, state));
        }
        // The last pause is shortened to what is left of the wait, so the final look falls at the
        // deadline and not up to 100 milliseconds after it.
        QThread::msleep(std::min<qint64>(kPollInterval.count(), std::max<qint64>(deadline.remainingTime(), 1)));
    }
}
