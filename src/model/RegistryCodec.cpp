#include "RegistryCodec.h"

#include "UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <array>
#include <limits>

namespace RegistryCodec {

namespace {

const QStringList recordKeys = {
    QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("summary"), QStringLiteral("source"),
    QStringLiteral("projectPath"), QStringLiteral("launch"), QStringLiteral("session"),
    QStringLiteral("iconPath"), QStringLiteral("isFavorite"), QStringLiteral("createdAt"),
    QStringLiteral("updatedAt"), QStringLiteral("lastOpenedAt"), QStringLiteral("sessions"),
    QStringLiteral("autoAddSessions"), QStringLiteral("preferredPort"), QStringLiteral("reach"),
    QStringLiteral("reachEdited"),
};

const QStringList sessionKeys = {
    QStringLiteral("id"), QStringLiteral("provider"), QStringLiteral("sessionID"), QStringLiteral("link"),
    QStringLiteral("cwd"), QStringLiteral("app"), QStringLiteral("addedAt"), QStringLiteral("updatedAt"),
    QStringLiteral("summary"), QStringLiteral("note"), QStringLiteral("branch"), QStringLiteral("commit"),
    QStringLiteral("dirty"),
};

QString quoted(const QString &text)
{
    return QStringLiteral("\"%1\"").arg(text);
}

// "a or b", "one of a, b or c"
QString choices(const QStringList &values)
{
    if (values.size() < 2)
        return values.join(QString());
    const QString list =
        values.first(values.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + values.last();
    return values.size() == 2 ? list : QStringLiteral("one of ") + list;
}

// Editors show lines and columns, not byte offsets.
QString placeOf(const QByteArray &bytes, qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, bytes.size());
    const QByteArrayView before(bytes.constData(), offset);
    const qsizetype line = before.count('\n') + 1;
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const qsizetype column = QString::fromUtf8(before.sliced(lineStart)).size() + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// A JSON number that is a whole number and fits in 64 bits.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const qint64 a = value.toInteger(std::numeric_limits<qint64>::min());
    const qint64 b = value.toInteger(std::numeric_limits<qint64>::max());
    if (a != b)
        return std::nullopt;
    return a;
}

// Reads the keys of one JSON object, remembering the first problem met.
class ObjectReader
{
public:
    ObjectReader(const QJsonObject &object, QString path)
        : m_object(object)
        , m_path(std::move(path))
    {
    }

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

    QString requiredString(const QString &key)
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined())
            fail(QStringLiteral("%1 is missing.").arg(name(key)));
        else if (!v.isString())
            fail(QStringLiteral("%1 must be text.").arg(name(key)));
        return v.toString();
    }

    std::optional<QString> optionalString(const QString &key)
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString()) {
            fail(QStringLiteral("%1 must be text.").arg(name(key)));
            return std::nullopt;
        }
        return v.toString();
    }

    std::optional<bool> optionalBool(const QString &key)
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isBool()) {
            fail(QStringLiteral("%1 must be true or false.").arg(name(key)));
            return std::nullopt;
        }
        return v.toBool();
    }

    QJsonObject requiredObject(const QString &key)
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined())
            fail(QStringLiteral("%1 is missing.").arg(name(key)));
        else if (!v.isObject())
            fail(QStringLiteral("%1 must be an object.").arg(name(key)));
        return v.toObject();
    }

    // An enumeration key; the error lists the accepted values so the
    // person fixing the file does not have to guess them.
    template<typename Enum, std::size_t N>
    Enum requiredEnum(const QString &key, std::optional<Enum> (*fromRaw)(const QString &),
                      const std::array<Enum, N> &cases)
    {
        const QString raw = requiredString(key);
        if (failed())
            return Enum{};
        const auto value = fromRaw(raw);
        if (!value) {
            QStringList accepted;
            for (Enum c : cases)
                accepted.append(rawValue(c));
            fail(QStringLiteral("%1 is %2; it must be %3.").arg(name(key), quoted(raw), choices(accepted)));
            return Enum{};
        }
        return *value;
    }

    void fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
    }

    QString name(const QString &key) const { return quoted(m_path.isEmpty() ? key : m_path + '.' + key); }

private:
    const QJsonObject &m_object;
    QString m_path;
    QString m_error;
};

QJsonObject keysOutside(const QJsonObject &object, const QStringList &known)
{
    QJsonObject unknown;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!known.contains(it.key()))
            unknown.insert(it.key(), it.value());
    }
    return unknown;
}

std::optional<LaunchAction> decodeLaunch(const QJsonObject &object, ObjectReader &parent)
{
    ObjectReader reader(object, QStringLiteral("launch"));
    LaunchAction action;
    action.kind = reader.requiredEnum(QStringLiteral("kind"), &launchKindFromRaw, allLaunchKinds);
    action.target = reader.requiredString(QStringLiteral("target"));
    if (reader.failed()) {
        parent.fail(reader.error());
        return std::nullopt;
    }
    action.unknownKeys = keysOutside(object, {QStringLiteral("kind"), QStringLiteral("target")});
    return action;
}

std::optional<SessionReference> decodeSessionReference(const QJsonObject &object, ObjectReader &parent)
{
    ObjectReader reader(object, QStringLiteral("session"));
    SessionReference ref;
    ref.provider = reader.requiredEnum(QStringLiteral("provider"), &sessionProviderFromRaw, allSessionProviders);
    ref.sessionID = reader.requiredString(QStringLiteral("sessionID"));
    ref.kind = reader.requiredEnum(QStringLiteral("kind"), &sessionLaunchKindFromRaw, allSessionLaunchKinds);
    ref.target = reader.requiredString(QStringLiteral("target"));
    if (reader.failed()) {
        parent.fail(reader.error());
        return std::nullopt;
    }
    ref.unknownKeys = keysOutside(object, {QStringLiteral("provider"), QStringLiteral("sessionID"),
                                           QStringLiteral("kind"), QStringLiteral("target")});
    return ref;
}

std::optional<SessionEntry> decodeSession(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    ObjectReader reader(object, QString());
    SessionEntry entry;
    entry.id = reader.requiredString(QStringLiteral("id"));
    entry.provider = reader.requiredString(QStringLiteral("provider"));
    entry.sessionID = reader.optionalString(QStringLiteral("sessionID"));
    entry.link = reader.optionalString(QStringLiteral("link"));
    entry.cwd = reader.optionalString(QStringLiteral("cwd"));
    entry.app = reader.optionalString(QStringLiteral("app"));
    entry.addedAt = reader.requiredString(QStringLiteral("addedAt"));
    entry.updatedAt = reader.requiredString(QStringLiteral("updatedAt"));
    entry.summary = reader.requiredString(QStringLiteral("summary"));
    entry.note = reader.optionalString(QStringLiteral("note"));
    entry.branch = reader.optionalString(QStringLiteral("branch"));
    entry.commit = reader.optionalString(QStringLiteral("commit"));
    entry.dirty = reader.optionalBool(QStringLiteral("dirty"));
    if (reader.failed())
        return std::nullopt;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!sessionKeys.contains(it.key()))
            entry.unknownKeys.insert(it.key(), it.value());
    }
    return entry;
}

std::optional<QList<SessionEntry>> decodeSessions(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<SessionEntry> list;
    for (const QJsonValue &item : value.toArray()) {
        auto entry = decodeSession(item);
        if (!entry)
            return std::nullopt;
        list.append(std::move(*entry));
    }
    return list;
}

std::optional<QStringList> decodeReach(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

// A lenient key: a value that reads becomes the field; one that does not is
// kept as it was stored, so the next save writes it back.
template<typename T>
std::optional<T> lenient(const QJsonObject &object, const QString &key,
                         std::optional<T> (*read)(const QJsonValue &), QJsonObject &unread)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    auto value = read(v);
    if (!value)
        unread.insert(key, v);
    return value;
}

std::optional<bool> boolOf(const QJsonValue &value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

template<typename T>
void putOptional(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, *value);
}

} // namespace

std::optional<ProjectRecord> decodeRecord(const QJsonObject &object, QString *error)
{
    ObjectReader reader(object, QString());
    ProjectRecord record;

    const QString idText = reader.requiredString(QStringLiteral("id"));
    if (!reader.failed()) {
        if (const auto id = parseUuid(idText))
            record.id = *id;
        else
            reader.fail(QStringLiteral("\"id\" is %1, which is not a UUID.").arg(quoted(idText)));
    }
    record.name = reader.requiredString(QStringLiteral("name"));
    record.summary = reader.requiredString(QStringLiteral("summary"));
    record.source = reader.requiredString(QStringLiteral("source"));
    record.projectPath = reader.requiredString(QStringLiteral("projectPath"));
    const QJsonObject launch = reader.requiredObject(QStringLiteral("launch"));
    if (!reader.failed()) {
        if (auto action = decodeLaunch(launch, reader))
            record.launch = *action;
    }
    const QJsonValue session = object.value(QStringLiteral("session"));
    if (!session.isUndefined() && !session.isNull()) {
        if (!session.isObject())
            reader.fail(QStringLiteral("\"session\" must be an object."));
        else if (auto ref = decodeSessionReference(session.toObject(), reader))
            record.session = *ref;
    }
    record.iconPath = reader.optionalString(QStringLiteral("iconPath"));
    record.isFavorite = reader.optionalBool(QStringLiteral("isFavorite")).value_or(false);
    record.createdAt = reader.requiredString(QStringLiteral("createdAt"));
    record.updatedAt = reader.requiredString(QStringLiteral("updatedAt"));
    record.lastOpenedAt = reader.optionalString(QStringLiteral("lastOpenedAt"));
    record.autoAddSessions = reader.optionalBool(QStringLiteral("autoAddSessions"));

    if (reader.failed()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }

    record.sessions = lenient<QList<SessionEntry>>(object, QStringLiteral("sessions"), &decodeSessions,
                                                   record.unreadJson);
    record.preferredPort = lenient<qint64>(object, QStringLiteral("preferredPort"), &integerOf, record.unreadJson);
    record.reach = lenient<QStringList>(object, QStringLiteral("reach"), &decodeReach, record.unreadJson);
    record.reachEdited = lenient<bool>(object, QStringLiteral("reachEdited"), &boolOf, record.unreadJson);

    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!recordKeys.contains(it.key()))
            record.unreadJson.insert(it.key(), it.value());
    }
    return record;
}

QJsonObject encodeSession(const SessionEntry &entry)
{
    QJsonObject object = entry.unknownKeys;
    object.insert(QStringLiteral("id"), entry.id);
    object.insert(QStringLiteral("provider"), entry.provider);
    putOptional(object, QStringLiteral("sessionID"), entry.sessionID);
    putOptional(object, QStringLiteral("link"), entry.link);
    putOptional(object, QStringLiteral("cwd"), entry.cwd);
    putOptional(object, QStringLiteral("app"), entry.app);
    object.insert(QStringLiteral("addedAt"), entry.addedAt);
    object.insert(QStringLiteral("updatedAt"), entry.updatedAt);
    object.insert(QStringLiteral("summary"), entry.summary);
    putOptional(object, QStringLiteral("note"), entry.note);
    putOptional(object, QStringLiteral("branch"), entry.branch);
    putOptional(object, QStringLiteral("commit"), entry.commit);
    putOptional(object, QStringLiteral("dirty"), entry.dirty);
    return object;
}

QJsonObject encodeRecord(const ProjectRecord &record)
{
    // Unread values go in first; a field that has a value replaces them.
    QJsonObject object = record.unreadJson;
    object.insert(QStringLiteral("id"), uuidText(record.id));
    object.insert(QStringLiteral("name"), record.name);
    object.insert(QStringLiteral("summary"), record.summary);
    object.insert(QStringLiteral("source"), record.source);
    object.insert(QStringLiteral("projectPath"), record.projectPath);
    QJsonObject launch = record.launch.unknownKeys;
    launch.insert(QStringLiteral("kind"), rawValue(record.launch.kind));
    launch.insert(QStringLiteral("target"), record.launch.target);
    object.insert(QStringLiteral("launch"), launch);
    if (record.session) {
        QJsonObject session = record.session->unknownKeys;
        session.insert(QStringLiteral("provider"), rawValue(record.session->provider));
        session.insert(QStringLiteral("sessionID"), record.session->sessionID);
        session.insert(QStringLiteral("kind"), rawValue(record.session->kind));
        session.insert(QStringLiteral("target"), record.session->target);
        object.insert(QStringLiteral("session"), session);
    }
    putOptional(object, QStringLiteral("iconPath"), record.iconPath);
    object.insert(QStringLiteral("isFavorite"), record.isFavorite);
    object.insert(QStringLiteral("createdAt"), record.createdAt);
    object.insert(QStringLiteral("updatedAt"), record.updatedAt);
    putOptional(object, QStringLiteral("lastOpenedAt"), record.lastOpenedAt);
    if (record.sessions) {
        QJsonArray sessions;
        for (const SessionEntry &entry : *record.sessions)
            sessions.append(encodeSession(entry));
        object.insert(QStringLiteral("sessions"), sessions);
    }
    putOptional(object, QStringLiteral("autoAddSessions"), record.autoAddSessions);
    putOptional(object, QStringLiteral("preferredPort"), record.preferredPort);
    if (record.reach)
        object.insert(QStringLiteral("reach"), QJsonArray::fromStringList(*record.reach));
    putOptional(object, QStringLiteral("reachEdited"), record.reachEdited);
    return object;
}

QByteArray encode(const ProjectRegistry &registry)
{
    QJsonObject top = registry.unknownKeys;
    QJsonArray projects;
    for (const ProjectRecord &record : registry.projects)
        projects.append(encodeRecord(record));
    top.insert(QStringLiteral("projects"), projects);
    top.insert(QStringLiteral("version"), registry.version);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

Decoded decode(const QByteArray &bytes)
{
    if (bytes.trimmed().isEmpty())
        return {std::nullopt, QStringLiteral("It is empty.")};
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {std::nullopt, QStringLiteral("It is not valid JSON (%1 at %2).")
                                  .arg(parseError.errorString(), placeOf(bytes, parseError.offset))};
    if (!document.isObject())
        return {std::nullopt, QStringLiteral("Its top level is not a JSON object.")};
    const QJsonObject top = document.object();

    ProjectRegistry registry;
    const QJsonValue version = top.value(QStringLiteral("version"));
    if (version.isUndefined())
        return {std::nullopt, QStringLiteral("\"version\" is missing.")};
    const auto versionNumber = integerOf(version);
    if (!versionNumber)
        return {std::nullopt, QStringLiteral("\"version\" must be a whole number.")};
    registry.version = *versionNumber;

    const QJsonValue projects = top.value(QStringLiteral("projects"));
    if (projects.isUndefined())
        return {std::nullopt, QStringLiteral("\"projects\" is missing.")};
    if (!projects.isArray())
        return {std::nullopt, QStringLiteral("\"projects\" must be a list.")};

    const QJsonArray list = projects.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonValue item = list.at(i);
        const QString where = QStringLiteral("The imlet at position %1").arg(i + 1);
        if (!item.isObject())
            return {std::nullopt, QStringLiteral("%1 is not a JSON object.").arg(where)};
        const QJsonObject object = item.toObject();
        QString error;
        auto record = decodeRecord(object, &error);
        if (!record) {
            const QJsonValue name = object.value(QStringLiteral("name"));
            const QString named = name.isString() ? QStringLiteral(" (%1)").arg(quoted(name.toString())) : QString();
            return {std::nullopt, QStringLiteral("%1%2: %3").arg(where, named, error)};
        }
        registry.projects.append(std::move(*record));
    }

    for (auto it = top.begin(); it != top.end(); ++it) {
        if (it.key() != QLatin1String("version") && it.key() != QLatin1String("projects"))
            registry.unknownKeys.insert(it.key(), it.value());
    }
    return {std::move(registry), QString()};
}

}
