/*
 * Turns the bytes of the status file into typed values, all or nothing. read loads the file,
 * decode checks the top level and hands each entry of "runs" to decodeRun, and one entry that
 * fails there discards the whole snapshot. A missing key yields an undefined value, which fails
 * the same type checks as a wrong one. The run queries filter the decoded list and keep its order.
 */
#include "StatusSnapshot.h"

#include "UuidText.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

// JSON numbers arrive as doubles; only whole numbers are integers here.
std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The bound is 2^53, up to which a double holds each whole number exactly, and it keeps the
    // cast to qint64 in range. So 3.0 gives 3, while 3.5 and 1e300 give nothing.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

std::optional<QString> text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<StatusSnapshot::Run> decodeRun(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    StatusSnapshot::Run run;

    const std::optional<QString> id = text(object, "id");
    const std::optional<QUuid> parsed = id ? parseUuid(*id) : std::nullopt;
    const std::optional<QString> name = text(object, "name");
    const std::optional<QString> state = text(object, "state");
    const std::optional<qint64> group = integer(object.value(QLatin1String("processGroup")));
    const std::optional<QString> started = text(object, "startedAt");
    const std::optional<QString> log = text(object, "log");
    const QJsonValue ports = object.value(QLatin1String("ports"));
    // The id must be a string that parseUuid accepts, whereas the state may be any string: it is
    // not checked against the known names.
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
        if (!number)
            return std::nullopt;
        run.ports.append(*number);
    }

    // A missing key and an explicit null both mean that there is no URL; a number or an object
    // here rejects the run.
    const QJsonValue url = object.value(QLatin1String("url"));
    if (url.isString())
        run.url = url.toString();
    else if (!url.isUndefined() && !url.isNull())
        return std::nullopt;
    const QJsonValue exit = object.value(QLatin1String("exitStatus"));
    if (!exit.isUndefined() && !exit.isNull()) {
        // Absent and null are ruled out first, so an empty result here can only mean a present but
        // unusable value, such as 1.5 or "0", and that rejects the run.
        run.exitStatus = integer(exit);
        if (!run.exitStatus)
            return std::nullopt;
    }
    return run;
}

}

bool StatusSnapshot::Run::isActive() const
{
    // Active is whatever is not one of the two ended states, so "outside" and a state name unknown
    // to the helper count as active too.
    return state != QLatin1String("stopped") && state != QLatin1String("failed");
}

QString StatusSnapshot::pathBeside(const QString &registryPath)
{
    // For "/a/b/Registry.json" this gives "/a/b/Status.json"; a relative path is resolved against
    // the current directory.
    return QFileInfo(registryPath).absolutePath() + QLatin1Char('/') + kFileName;
}

std::optional<StatusSnapshot> StatusSnapshot::decode(const QByteArray &bytes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    StatusSnapshot snapshot;
    const std::optional<qint64> pid = integer(object.value(QLatin1String("appPID")));
    const std::optional<QString> updated = text(object, "updatedAt");
    const QJsonValue runs = object.value(QLatin1String("runs"));
    if (!pid || !updated || !runs.isArray())
        return std::nullopt;
    snapshot.appPID = *pid;
    snapshot.updatedAt = *updated;
    for (const QJsonValue &entry : runs.toArray()) {
        std::optional<Run> run = decodeRun(entry);
        if (!run)
            return std::nullopt;
        snapshot.runs.append(*run);
    }
    return snapshot;
}

std::optional<StatusSnapshot> StatusSnapshot::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.readAll());
}

QList<StatusSnapshot::Run> StatusSnapshot::runsOf(const QUuid &id) const
{
    // The result is a list because the decoder accepts several entries with the same id.
    QList<Run> found;
    for (const Run &run : runs) {
        if (run.id == id)
            found.append(run);
    }
    return found;
}

QList<StatusSnapshot::Run> StatusSnapshot::activeRuns() const
{
    QList<Run> found;
    for (const Run &run : runs) {
        if (run.isActive())
            found.append(run);
    }
    return found;
}
