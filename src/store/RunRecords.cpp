#include "RunRecords.h"

#include "RegistryStore.h"

#include "UuidText.h"
#include "AtomicFile.h"
#include "ProcTable.h"
#include "XdgPaths.h"
#include "ManagedRun.h"
#include "PortScanner.h"
#include "ProcessSignals.h"
#include "StopEscalation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <limits>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kKeptLogs = 3;
// A process that was sent SIGKILL is gone within a moment; the quit waits
// that long for it before it records it as alive.
constexpr std::chrono::milliseconds kKillSettle{200};
// A leftover gets SIGKILL after 3 seconds.
const StopEscalation::Timing kLeftoverStop{std::chrono::milliseconds(100), std::chrono::seconds(3)};
// Two starts within one second get "-2", "-3" …; far more than can happen.
constexpr int kLogNameAttempts = 1000;

const QString kBootIDPath = QStringLiteral("/proc/sys/kernel/random/boot_id");

QString currentBootID()
{
    QFile file(kBootIDPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(256)).trimmed();
}

// The longest file name Linux file systems take, in bytes.
constexpr qsizetype kNameMax = 255;

// The longest start of `text` that takes at most `bytes` in a file name,
// ending between two characters as the user sees them, so no UTF-8 sequence
// and no letter with its accents or emoji sequence is cut apart.
QString leftInBytes(const QString &text, qsizetype bytes)
{
    if (QFile::encodeName(text).size() <= bytes)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype used = 0;
    for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        used += QFile::encodeName(text.mid(kept, next - kept)).size();
        if (used > bytes)
            break;
        kept = next;
    }
    return text.left(kept);
}

// Folder names come from the registry, which other programs write too. The
// id keeps imlets of one name apart, so it is the name that gives way when
// the two do not fit.
QString logFolderName(const ProjectRecord &record)
{
    QString name = record.name;
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    }
    const QString suffix = QStringLiteral(" (") + uuidText(record.id).left(8) + QLatin1Char(')');
    return leftInBytes(name, kNameMax - QFile::encodeName(suffix).size()) + suffix;
}

// Creates the file empty and private, never reusing a name: a second start
// within the same second would otherwise empty the first start's log.
QString createLogFile(const QString &folder, const QString &stem)
{
    QString first;
    for (int attempt = 1; attempt <= kLogNameAttempts; ++attempt) {
        const QString path = folder + QLatin1Char('/') + stem
            + (attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt)) + QStringLiteral(".log");
        if (first.isEmpty())
            first = path;
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
            return path;
        }
        // The log is bookkeeping: a file that cannot be made costs the run
        // its log, not its start.
        if (errno != EEXIST)
            return path;
    }
    return first;
}

// Names carry local time, which can run backwards (daylight saving, a new
// time zone), so age is read from the files themselves, and the file just
// made is never among those removed.
void trimLogs(const QString &folder, const QString &keep)
{
    struct Entry {
        qint64 seconds;
        long nanoseconds;
        QString path;
    };
    QList<Entry> others;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (path == keep || !name.endsWith(QLatin1String(".log")))
            continue;
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        others.append({qint64(st.st_mtim.tv_sec), st.st_mtim.tv_nsec, path});
    }
    std::sort(others.begin(), others.end(), [](const Entry &a, const Entry &b) {
        if (a.seconds != b.seconds)
            return a.seconds > b.seconds;
        if (a.nanoseconds != b.nanoseconds)
            return a.nanoseconds > b.nanoseconds;
        return a.path > b.path;
    });
    for (qsizetype i = kKeptLogs - 1; i < others.size(); ++i)
        QFile::remove(others.at(i).path);
}

QJsonObject encodeRecordedRun(const RunRecords::RecordedRun &run)
{
    QJsonObject object;
    object.insert(QStringLiteral("projectID"), uuidText(run.projectID));
    object.insert(QStringLiteral("name"), run.name);
    object.insert(QStringLiteral("processGroup"), qint64(run.processGroup));
    if (run.started)
        object.insert(QStringLiteral("started"), *run.started);
    object.insert(QStringLiteral("bootID"), run.bootID);
    if (run.startTicks)
        object.insert(QStringLiteral("startTicks"), qint64(*run.startTicks));
    return object;
}

std::optional<qint64> integerIn(const QJsonValue &value, qint64 lowest, qint64 highest)
{
    if (!value.isDouble())
        return std::nullopt;
    // A number outside the range of 64-bit integers has none to convert to.
    const double number = value.toDouble();
    if (!(number >= -9.2e18 && number <= 9.2e18) || number != double(qint64(number)))
        return std::nullopt;
    const qint64 integer = value.toInteger(qint64(number));
    if (integer < lowest || integer > highest)
        return std::nullopt;
    return integer;
}

// Every entry needs its id, name and group; a malformed one makes the whole
// record unreadable. Keys of the record that are missing or of another type
// read as absent.
std::optional<QList<RunRecords::RecordedRun>> decodeRecordedRuns(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<RunRecords::RecordedRun> runs;
    for (const QJsonValue &entry : document.array()) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject object = entry.toObject();
        RunRecords::RecordedRun run;
        const auto id = parseUuid(object.value(QStringLiteral("projectID")).toString());
        const QJsonValue name = object.value(QStringLiteral("name"));
        const auto group = integerIn(object.value(QStringLiteral("processGroup")), INT32_MIN, INT32_MAX);
        if (!id || !name.isString() || !group)
            return std::nullopt;
        run.projectID = *id;
        run.name = name.toString();
        run.processGroup = pid_t(*group);
        const QJsonValue started = object.value(QStringLiteral("started"));
        if (!started.isUndefined() && !started.isNull()) {
            run.started = integerIn(started, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
            if (!run.started)
                return std::nullopt;
        }
        run.bootID = object.value(QStringLiteral("bootID")).toString();
        if (const auto ticks = integerIn(object.value(QStringLiteral("startTicks")), 0,
                                         std::numeric_limits<qint64>::max()))
            run.startTicks = quint64(*ticks);
        runs.append(run);
    }
    return runs;
}

// The record decides which process groups a later launch may signal, so one
// that somebody else could have written is not read at all.
std::optional<QByteArray> readPrivateRecord(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 022) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return file.readAll();
}

}

RunRecords::RunRecords(RegistryStore &store)
    : m_store(store)
{
}

QString RunRecords::logsDirectory() const
{
    const QString defaultRegistry = QDir::cleanPath(XdgPaths::imletDataFolder() + QStringLiteral("/projects.json"));
    if (QDir::cleanPath(m_store.registryPath()) == defaultRegistry)
        return XdgPaths::imletLogsFolder();
    return m_store.registryFolder() + QStringLiteral("/Logs");
}

QString RunRecords::makeLogFile(const ProjectRecord &record, QString *error) const
{
    const QString folder = logsDirectory() + QLatin1Char('/') + logFolderName(record);
    if (const auto made = AtomicFile::makePrivateFolder(folder); !made) {
        if (error)
            *error = made.error;
        return {};
    }
    const QString stem = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    const QString path = createLogFile(folder, stem);
    trimLogs(folder, path);
    return path;
}

QString RunRecords::runningRecordPath() const
{
    return m_store.registryFolder() + QStringLiteral("/Running.json");
}

// Runs may report again after they ended, so this only ever writes what is
// alive now: calling it twice leaves the same file, or none.
void RunRecords::recordRuns(const QList<ManagedRun *> &running) const
{
    if (running.isEmpty()) {
        QFile::remove(runningRecordPath());
        return;
    }
    QJsonArray entries;
    for (const ManagedRun *run : running)
        entries.append(encodeRecordedRun(recordedRun(*run)));
    AtomicFile::write(runningRecordPath(), QJsonDocument(entries).toJson(QJsonDocument::Compact), 0600);
}

void RunRecords::recordRunsAtQuit(const QList<ManagedRun *> &stopped) const
{
    // A zombie has stopped; it only waits for a parent that is quitting.
    const auto alive = [](const ManagedRun *run) {
        const QList<pid_t> members = ProcTable::groupMembers(run->processGroup());
        return std::any_of(members.cbegin(), members.cend(), [](pid_t pid) {
            const auto stat = ProcTable::stat(pid);
            return stat && stat->state != 'Z';
        });
    };
    QList<ManagedRun *> outlived = stopped;
    const auto deadline = std::chrono::steady_clock::now() + kKillSettle;
    for (;;) {
        outlived.removeIf([&](const ManagedRun *run) { return !alive(run); });
        if (outlived.isEmpty() || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    recordRuns(outlived);
}

RunRecords::RecordedRun RunRecords::recordedRun(const ManagedRun &run) const
{
    RecordedRun recorded;
    recorded.projectID = run.projectID();
    const auto found = m_store.record(run.projectID());
    recorded.name = found ? found->name : QStringLiteral("An imlet");
    recorded.processGroup = run.processGroup();
    recorded.started = PortScanner::startTime(run.processGroup());
    recorded.bootID = currentBootID();
    if (const auto leader = ProcTable::stat(run.processGroup()))
        recorded.startTicks = leader->startTicks;
    return recorded;
}

QList<RunRecords::Leftover> RunRecords::leftoversFromLastSession()
{
    const QString path = runningRecordPath();
    const auto data = readPrivateRecord(path);
    if (!data)
        return {};
    const auto recorded = decodeRecordedRuns(*data);
    if (!recorded)
        return {};
    QFile::remove(path);

    const QString bootID = currentBootID();
    QList<Leftover> leftovers;
    for (const RecordedRun &run : *recorded) {
        const GroupIdentity identity{run.bootID, run.startTicks};
        if (!isSameGroup(run.processGroup, identity, bootID) || PortScanner::pids(run.processGroup).isEmpty())
            continue;
        // The leader's ticks are kept only while the leader lives; one that
        // appears later under that number is another process.
        GroupIdentity found{bootID, std::nullopt};
        if (ProcTable::stat(run.processGroup))
            found.leaderTicks = run.startTicks;
        m_leftoverGroups.insert(run.processGroup, found);
        leftovers.append({run.name, run.processGroup, PortScanner::ports(run.processGroup)});
    }
    return leftovers;
}

void RunRecords::stopLeftovers(const QList<Leftover> &leftovers)
{
    // Only groups found and checked here are ever signalled, and each
    // is checked again right before each signal.
    QList<std::pair<pid_t, GroupIdentity>> groups;
    for (const Leftover &leftover : leftovers) {
        const auto it = m_leftoverGroups.constFind(leftover.processGroup);
        if (it != m_leftoverGroups.constEnd())
            groups.append({leftover.processGroup, it.value()});
    }

    // Holds only the numbers and their identities, so it goes on when the
    // store is gone.
    const auto send = [groups](int signal) {
        const QString bootID = currentBootID();
        for (const auto &[group, identity] : groups) {
            if (isSameGroup(group, identity, bootID))
                ProcessSignals::signalGroup(group, signal);
        }
    };
    const auto done = [groups] {
        const QString bootID = currentBootID();
        return std::none_of(groups.cbegin(), groups.cend(), [&](const auto &entry) {
            return isSameGroup(entry.first, entry.second, bootID) && ProcessSignals::groupExists(entry.first);
        });
    };
    StopEscalation::start(send, done, kLeftoverStop);

    if (leftovers.size() == 1)
        m_store.setNotice(QStringLiteral("Stopped %1").arg(leftovers.first().name));
    else
        m_store.setNotice(QStringLiteral("Stopped %1 leftover apps").arg(leftovers.size()));
}

// A number from the record names our run only when the boot is the same and
// a living leader is the one that was recorded. A leader that has gone still
// leaves the same group: Linux gives no new process a number that names a
// live group. Our own group is never one of them, whatever the record says.
bool RunRecords::isSameGroup(pid_t group, const GroupIdentity &identity, const QString &bootID)
{
    if (group < 2 || group == ::getpgrp())
        return false;
    if (bootID.isEmpty() || identity.bootID != bootID)
        return false;
    if (const auto leader = ProcTable::stat(group))
        return identity.leaderTicks && *identity.leaderTicks == leader->startTicks;
    return true;
}
