/*
 * Turns the status document into JSON bytes and back, and picks runs out of a decoded one. Writing
 * goes from encode() through toJson() of each run to one shared writer. Reading goes from read()
 * through decode() to decodeRun(), on small helpers that return nothing for a missing or mistyped
 * value. One such failure travels all the way up, so a caller gets the complete document or none.
 */
#include "ImletStatusFile.h"

#include "NameOrder.h"
#include "SharedJsonWriter.h"
#include "StatusWord.h"
#include "UuidText.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace {

// The writer is built on first use and then serves toJson() and encode() alike, so dates inside
// the runs and the date of the document get the same form.
const SharedJsonWriter &writer()
{
    static const SharedJsonWriter shared = makeSharedJsonWriter();
    return shared;
}

// JSON numbers arrive as doubles; only whole numbers are integers here.
std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range test has to stand before the cast below, because converting a double that does not
    // fit qint64 is undefined. 3.0 passes and becomes 3; 3.5 fails because it truncates to 3;
    // 1e300 is whole but fails the bound.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

// An absent key gives an undefined value, which is no string either, so callers see absent and
// mistyped as the same nothing.
std::optional<QString> text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The writer's whole seconds with "Z"; a fraction or an offset of another
// writer reads too.
std::optional<QDateTime> date(const QJsonObject &object, const char *key)
{
    const std::optional<QString> written = text(object, key);
    if (!written)
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(*written, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Times are kept in UTC whatever offset was written: 12:00:00+02:00 is held as 10:00:00 UTC.
    return parsed.toUTC();
}

// Reads all required values first and tests them together, so the dereferences after that test
// cannot meet an empty optional.
std::optional<ImletStatusFile::Run> decodeRun(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    ImletStatusFile::Run run;

    const std::optional<QString> id = text(object, "id");
    const std::optional<QUuid> parsed = id ? parseUuid(*id) : std::nullopt;
    const std::optional<QString> name = text(object, "name");
    const std::optional<QString> state = text(object, "state");
    const std::optional<qint64> group = integer(object.value(QLatin1String("processGroup")));
    const std::optional<QDateTime> started = date(object, "startedAt");
    const std::optional<QString> log = text(object, "log");
    const QJsonValue ports = object.value(QLatin1String("ports"));
    if (!parsed || !name || !state || !group || !started || !log || !ports.isArray())
        return std::nullopt;
    run.id = *parsed;
    run.name = *name;
    run.state = *state;
    run.processGroup = *group;
    run.startedAt = *started;
    run.log = *log;
    for (const QJsonValue &port : ports.toArray()) {
        const std::optional<qint64> number = integer(port);
        // A single bad element refuses the run, and with it the file; a port list is never
        // shortened silently.
        if (!number)
            return std::nullopt;
        run.ports.append(*number);
    }

    // A missing key reads as undefined and a written null as null. Both leave the url empty, while
    // a number or an object there is an error.
    const QJsonValue url = object.value(QLatin1String("url"));
    if (url.isString())
        run.url = url.toString();
    else if (!url.isUndefined() && !url.isNull())
        return std::nullopt;
    const QJsonValue exit = object.value(QLatin1String("exitStatus"));
    if (!exit.isUndefined() && !exit.isNull()) {
        // integer() stores nothing for a wrong type, and since null and absent were ruled out
        // above, an empty result here can only mean a bad value.
        run.exitStatus = integer(exit);
        if (!run.exitStatus)
            return std::nullopt;
    }
    return run;
}

}

bool ImletStatusFile::Run::isActive() const
{
    // Judged from the state text alone; the exit status and the process group are not consulted.
    return !StatusWord::isEnded(state);
}

QJsonObject ImletStatusFile::Run::toJson() const
{
    QJsonArray portList;
    for (const qint64 port : ports)
        portList.append(port);
    QJsonObject entry{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("state"), state},
        {QStringLiteral("processGroup"), processGroup},
        {QStringLiteral("ports"), portList},
        {QStringLiteral("startedAt"), writer().dateText(startedAt)},
        {QStringLiteral("log"), log},
    };
    // Testing the optional, not the text, keeps an empty url distinct from none: the empty one is
    // written as "".
    if (url)
        entry.insert(QStringLiteral("url"), *url);
    if (exitStatus)
        entry.insert(QStringLiteral("exitStatus"), *exitStatus);
    return entry;
}

QString ImletStatusFile::pathBeside(const QString &registryPath)
{
    // Only the folder of the registry path counts: "/a/b/Registry.json" gives "/a/b/Status.json".
    // A relative path is resolved against the current folder.
    return QFileInfo(registryPath).absolutePath() + QLatin1Char('/') + kFileName;
}

void ImletStatusFile::sortByName(QList<Run> &runs)
{
    const QCollator collator = nameCollator();
    std::stable_sort(runs.begin(), runs.end(),
                     [&collator](const Run &a, const Run &b) { return collator.compare(a.name, b.name) < 0; });
}

std::optional<QByteArray> ImletStatusFile::encode() const
{
    QJsonArray entries;
    for (const Run &run : runs)
        entries.append(run.toJson());
    const QJsonObject document{
        {QStringLiteral("appPID"), appPID},
        {QStringLiteral("updatedAt"), writer().dateText(updatedAt)},
        {QStringLiteral("runs"), entries},
    };
    return writer().encode(document);
}

std::optional<ImletStatusFile> ImletStatusFile::decode(const QByteArray &bytes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON is not enough: a document whose top level is an array is refused too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    ImletStatusFile status;
    const std::optional<qint64> pid = integer(object.value(QLatin1String("appPID")));
    const std::optional<QDateTime> updated = date(object, "updatedAt");
    const QJsonValue entries = object.value(QLatin1String("runs"));
    if (!pid || !updated || !entries.isArray())
        return std::nullopt;
    status.appPID = *pid;
    status.updatedAt = *updated;
    for (const QJsonValue &entry : entries.toArray()) {
        std::optional<Run> run = decodeRun(entry);
        // Returning here drops the runs already decoded, so a caller never takes a partial list
        // for the full one.
        if (!run)
            return std::nullopt;
        status.runs.append(*run);
    }
    return status;
}

std::optional<ImletStatusFile> ImletStatusFile::read(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and one that cannot be decoded give the same answer; callers
    // cannot tell them apart.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.readAll());
}

// Several entries may carry the same id, so this returns a list: copies in the order of the file,
// empty when none matches.
QList<ImletStatusFile::Run> ImletStatusFile::runsOf(const QUuid &id) const
{
    QList<Run> found;
    for (const Run &run : runs) {
        if (run.id == id)
            found.append(run);
    }
    return found;
}

QList<ImletStatusFile::Run> ImletStatusFile::activeRuns() const
{
    QList<Run> found;
    for (const Run &run : runs) {
        if (run.isActive())
            found.append(run);
    }
    return found;
}
