// Moving a start script Imlet wrote into the project folder into Imlet's own
// "Start Scripts" folder, so the project folder stays clean.
#include "RegistryStore.h"

#include "StartScripts.h"
#include "XdgPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kMarker = QByteArrayLiteral("# Created by Imlet");
// What a script in the project folder begins with after the marker line;
// a kept script changes to the project folder by its path instead.
const QByteArray kOwnFolderCd = QByteArrayLiteral("cd \"$(dirname \"$0\")\"");

const QString kNotOurs =
    QStringLiteral("Only start scripts Imlet created can be moved. Your own script stays where it is.");
const QString kCouldNotMove = QStringLiteral("Imlet couldn't move the start script. ");

struct Script {
    QByteArray bytes;
    dev_t device = 0;
    ino_t inode = 0;
};

// The plain file at `path`, read without following a link there and without
// waiting on a pipe that stands in the file's place.
std::optional<Script> readPlainFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<Script> script;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        QFile file;
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            script = Script{file.readAll(), st.st_dev, st.st_ino};
    }
    ::close(fd);
    return script;
}

// Where the lines after the head of a script Imlet wrote begin: the head is
// three lines, the second beginning with the marker; `cdLine` gets the third.
std::optional<qsizetype> afterHead(const QByteArray &bytes, QByteArray *cdLine)
{
    const qsizetype first = bytes.indexOf('\n');
    const qsizetype second = first < 0 ? -1 : bytes.indexOf('\n', first + 1);
    if (second < 0 || !bytes.mid(first + 1, second - first - 1).startsWith(kMarker))
        return std::nullopt;
    const qsizetype third = bytes.indexOf('\n', second + 1);
    *cdLine = bytes.mid(second + 1, third < 0 ? -1 : third - second - 1);
    return third < 0 ? bytes.size() : third + 1;
}

// The same for a script in a project folder, which changes to its own
// folder; nothing for any other text. It must be UTF-8, so that its lines
// come out of the new script's writer byte for byte.
std::optional<qsizetype> bodyStart(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    QByteArray cdLine;
    const auto start = afterHead(bytes, &cdLine);
    if (decoder.hasError() || !start || cdLine != kOwnFolderCd)
        return std::nullopt;
    return start;
}

bool existsAt(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}

bool RegistryStore::isStartScriptInApp(const ProjectRecord &record) const
{
    if (record.launch.kind != LaunchKind::command)
        return false;
    const QString folder = QFileInfo(startScriptsFolder()).canonicalFilePath();
    const QString target = XdgPaths::expandTilde(record.launch.target);
    return !folder.isEmpty() && QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath() == folder;
}

bool RegistryStore::canMoveStartScriptIntoApp(const ProjectRecord &record) const
{
    if (record.launch.kind != LaunchKind::command || isStartScriptInApp(record))
        return false;
    const auto script = readPlainFile(XdgPaths::expandTilde(record.launch.target));
    return script && bodyStart(script->bytes);
}

void RegistryStore::moveStartScriptIntoApp(const ProjectRecord &given)
{
    const auto current = record(given.id);
    if (!current || current->launch.kind != LaunchKind::command || isStartScriptInApp(*current))
        return;
    const ProjectRecord &r = *current;
    if (isRunning(r.id)) {
        setErrorMessage(QStringLiteral("Stop ") + r.name + QStringLiteral(" first, then move its start script."));
        return;
    }
    const QString oldPath = XdgPaths::expandTilde(r.launch.target);
    const auto script = readPlainFile(oldPath);
    const auto start = script ? bodyStart(script->bytes) : std::nullopt;
    if (!start) {
        setErrorMessage(kNotOurs);
        return;
    }

    // The writer ends the command with one line feed, which is the file's
    // own last one when it has one.
    QByteArray body = script->bytes.mid(*start);
    QByteArray command = body;
    if (command.endsWith('\n'))
        command.chop(1);
    else
        body.append('\n');

    const QString newPath = startScriptsFolder() + QLatin1Char('/') + ProjectDetector::keptStartScriptName(r.name, r.id);
    const bool wasThere = existsAt(newPath);
    QString error;
    const auto written = ProjectDetector::writeKeptStartScript(QString::fromUtf8(command), r.name, r.id,
                                                               r.projectPath, startScriptsFolder(), &error);
    const auto dropNew = [&] {
        if (!wasThere)
            QFile::remove(newPath);
    };
    if (!written) {
        setErrorMessage(kCouldNotMove + error);
        return;
    }
    const auto readBack = readPlainFile(*written);
    QByteArray newCd;
    const auto newStart = readBack ? afterHead(readBack->bytes, &newCd) : std::nullopt;
    if (!newStart || readBack->bytes.mid(*newStart) != body) {
        dropNew();
        setErrorMessage(kCouldNotMove + QStringLiteral("The new script didn't read back as written."));
        return;
    }

    // The record points at the new script before the old one goes, so that
    // the imlet can start from one of them whatever fails from here on.
    bool pointedAtOld = false;
    const bool saved = saveChange(
        r.id, r.name,
        [&](ProjectRecord &stored) {
            pointedAtOld = stored.launch.kind == LaunchKind::command && stored.launch.target == r.launch.target;
            if (pointedAtOld)
                stored.launch.target = *written;
        },
        true, true);
    if (!saved || !pointedAtOld) {
        dropNew();
        if (saved)
            setErrorMessage(kCouldNotMove + QStringLiteral("Another program changed its launch target meanwhile."));
        return;
    }

    // Only the file that was read goes, not one put in its place since.
    struct stat st {};
    const bool same = ::lstat(QFile::encodeName(oldPath).constData(), &st) == 0 && S_ISREG(st.st_mode)
        && st.st_dev == script->device && st.st_ino == script->inode;
    if (!same || ::unlink(QFile::encodeName(oldPath).constData()) != 0) {
        setNotice(QStringLiteral("Moved the start script into Imlet. The old one stays at ") + oldPath);
        return;
    }
    setNotice(QStringLiteral("Moved the start script into Imlet"));
}
