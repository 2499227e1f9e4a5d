#include "RegistryCodec.h"

#include "JsonSource.h"
#include "UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRandomGenerator>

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

// The text Qt writes for a value, for values that came from no file.
QByteArray compactText(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.sliced(1, wrapped.size() - 2);
}

// Whether `text` can be the source of `value`: a cheap guard against a span
// that went astray.
bool startsAs(const QJsonValue &value, char first)
{
    switch (value.type()) {
    case QJsonValue::String:
        return first == '"';
    case QJsonValue::Object:
        return first == '{';
    case QJsonValue::Array:
        return first == '[';
    case QJsonValue::Bool:
        return first == 't' || first == 'f';
    case QJsonValue::Null:
        return first == 'n';
    case QJsonValue::Double:
        return first == '-' || (first >= '0' && first <= '9');
    case QJsonValue::Undefined:
        break;
    }
    return false;
}

// The text a document was decoded from, indexed when the first value's exact
// text is wanted, so a file without unknown keys costs no more to read.
class SourceText
{
public:
    SourceText(const QByteArray &bytes, const QList<qsizetype> &outOfRange)
        : m_bytes(bytes)
        , m_outOfRange(outOfRange)
    {
    }

    const JsonSource &index()
    {
        if (!m_index)
            m_index.emplace(m_bytes);
        return *m_index;
    }

    bool hasOutOfRange() const { return !m_outOfRange.isEmpty(); }
    // Whether the value was a number no double can hold, which Qt read as
    // the 0 put in its place.
    bool isOutOfRange(qsizetype value)
    {
        return std::binary_search(m_outOfRange.begin(), m_outOfRange.end(), index().span(value).begin);
    }

private:
    const QByteArray &m_bytes;
    const QList<qsizetype> &m_outOfRange;
    std::optional<JsonSource> m_index;
};

// One decoded object or array's place in the source text, found only when
// the exact text of one of its members is wanted.
class SourceNode
{
public:
    // A value that came from no text: its members' text is Qt's.
    SourceNode() = default;
    // The document.
    explicit SourceNode(SourceText *text)
        : m_text(text)
    {
    }
    // The member `key` of the object at `parent`.
    SourceNode(SourceNode *parent, QStringView key)
        : m_text(parent->m_text)
        , m_parent(parent)
        , m_key(key)
    {
    }
    // The element `index` of the array at `parent`.
    SourceNode(SourceNode *parent, qsizetype index)
        : m_text(parent->m_text)
        , m_parent(parent)
        , m_index(index)
    {
    }
    SourceNode(const SourceNode &) = delete;
    SourceNode &operator=(const SourceNode &) = delete;

    // The text the member `key`, read as `value`, had in the file.
    QByteArray text(const QString &key, const QJsonValue &value)
    {
        const qsizetype member = child(key);
        if (member != JsonSource::none) {
            const QByteArrayView text = m_text->index().text(member);
            if (startsAs(value, text.front()))
                return text.toByteArray();
        }
        return compactText(value);
    }

    bool isOutOfRange(const QString &key)
    {
        if (!m_text || !m_text->hasOutOfRange())
            return false;
        const qsizetype member = child(key);
        return member != JsonSource::none && m_text->isOutOfRange(member);
    }

private:
    qsizetype value()
    {
        if (!m_resolved) {
            m_resolved = true;
            if (!m_text)
                m_value = JsonSource::none;
            else if (!m_parent)
                m_value = m_text->index().document();
            else if (m_index >= 0)
                m_value = m_parent->child(m_index);
            else
                m_value = m_parent->child(m_key);
        }
        return m_value;
    }

    const QList<qsizetype> &children()
    {
        if (!m_children) {
            const qsizetype own = value();
            m_children = own == JsonSource::none ? QList<qsizetype>{} : m_text->index().children(own);
        }
        return *m_children;
    }

    qsizetype child(QStringView key)
    {
        const QList<qsizetype> &members = children();
        // The parser keeps the last of two equal keys.
        for (auto it = members.crbegin(); it != members.crend(); ++it) {
            if (m_text->index().hasKey(*it, key))
                return *it;
        }
        return JsonSource::none;
    }

    qsizetype child(qsizetype index)
    {
        const QList<qsizetype> &elements = children();
        return index < elements.size() ? elements.at(index) : JsonSource::none;
    }

    SourceText *m_text = nullptr;
    SourceNode *m_parent = nullptr;
    QStringView m_key;
    qsizetype m_index = -1;
    bool m_resolved = false;
    qsizetype m_value = JsonSource::none;
    std::optional<QList<qsizetype>> m_children;
};

// Puts kept text into a document that Qt writes. Each text goes in as a
// string that stands for it; once the document is written, the text takes
// the place of that string. The strings carry a random mark, so no value of
// the document can be mistaken for one; `splice` checks that anyway.
class RawSplicer
{
public:
    enum class Mode {
        splice, // for the file: the exact text
        parse,  // for a QJsonObject: the text as Qt reads it
    };

    explicit RawSplicer(Mode mode)
        : m_mode(mode)
    {
    }

    // Adds the kept members to `object`, except those a field has set.
    void addTo(QJsonObject &object, const RawJsonMembers &members)
    {
        for (auto it = members.members().cbegin(); it != members.members().cend(); ++it) {
            if (object.contains(it.key()))
                continue;
            if (m_mode == Mode::parse) {
                object.insert(it.key(), members.value(it.key()));
                continue;
            }
            if (m_mark.isEmpty()) {
                m_mark = "raw-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + '-';
                m_markText = QString::fromLatin1(m_mark);
            }
            object.insert(it.key(), m_markText + QString::number(m_texts.size()));
            m_texts.append(it.value());
        }
    }

    // `written` with every stand-in replaced by its text; nothing when a
    // stand-in is not found exactly once.
    std::optional<QByteArray> splice(const QByteArray &written) const
    {
        if (m_texts.isEmpty())
            return written;
        const QByteArray opening = '"' + m_mark;
        QByteArray result;
        result.reserve(written.size());
        QList<bool> placed(m_texts.size(), false);
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = written.indexOf(opening, from);
            if (at < 0)
                break;
            qsizetype digitsEnd = at + opening.size();
            while (digitsEnd < written.size() && written[digitsEnd] >= '0' && written[digitsEnd] <= '9')
                ++digitsEnd;
            bool ok = false;
            const qsizetype index =
                written.sliced(at + opening.size(), digitsEnd - at - opening.size()).toLongLong(&ok);
            if (!ok || index >= m_texts.size() || placed[index] || digitsEnd >= written.size()
                || written[digitsEnd] != '"')
                return std::nullopt;
            placed[index] = true;
            result.append(written.constData() + from, at - from);
            result.append(m_texts[index]);
            from = digitsEnd + 1;
        }
        if (placed.contains(false))
            return std::nullopt;
        result.append(written.constData() + from, written.size() - from);
        return result;
    }

private:
    Mode m_mode;
    QByteArray m_mark;
    QString m_markText;
    QList<QByteArray> m_texts;
};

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

RawJsonMembers keysOutside(const QJsonObject &object, const QStringList &known, SourceNode &source)
{
    RawJsonMembers unknown;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!known.contains(it.key()))
            unknown.insert(it.key(), source.text(it.key(), it.value()));
    }
    return unknown;
}

std::optional<LaunchAction> decodeLaunch(const QJsonObject &object, ObjectReader &parent, SourceNode &source)
{
    ObjectReader reader(object, QStringLiteral("launch"));
    LaunchAction action;
    action.kind = reader.requiredEnum(QStringLiteral("kind"), &launchKindFromRaw, allLaunchKinds);
    action.target = reader.requiredString(QStringLiteral("target"));
    if (reader.failed()) {
        parent.fail(reader.error());
        return std::nullopt;
    }
    action.unknownKeys = keysOutside(object, {QStringLiteral("kind"), QStringLiteral("target")}, source);
    return action;
}

std::optional<SessionReference> decodeSessionReference(const QJsonObject &object, ObjectReader &parent,
                                                       SourceNode &source)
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
                                           QStringLiteral("kind"), QStringLiteral("target")},
                                  source);
    return ref;
}

std::optional<SessionEntry> decodeSession(const QJsonValue &value, SourceNode &source)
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
    entry.unknownKeys = keysOutside(object, sessionKeys, source);
    return entry;
}

std::optional<QList<SessionEntry>> decodeSessions(const QJsonValue &value, SourceNode &source)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<SessionEntry> list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        SourceNode itemSource(&source, i);
        auto entry = decodeSession(array.at(i), itemSource);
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
template<typename Read>
auto lenient(const QJsonObject &object, const QString &key, Read read, SourceNode &source, RawJsonMembers &unread)
    -> decltype(read(QJsonValue()))
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // Qt read such a number as 0, which is not what the file says.
    auto value = source.isOutOfRange(key) ? decltype(read(v))() : read(v);
    if (!value)
        unread.insert(key, source.text(key, v));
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

std::optional<ProjectRecord> decodeRecord(const QJsonObject &object, QString *error, SourceNode &source)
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
        SourceNode launchSource(&source, u"launch");
        if (auto action = decodeLaunch(launch, reader, launchSource))
            record.launch = *action;
    }
    const QJsonValue session = object.value(QStringLiteral("session"));
    if (!session.isUndefined() && !session.isNull()) {
        SourceNode sessionSource(&source, u"session");
        if (!session.isObject())
            reader.fail(QStringLiteral("\"session\" must be an object."));
        else if (auto ref = decodeSessionReference(session.toObject(), reader, sessionSource))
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

    const auto sessions = [&source](const QJsonValue &value) {
        SourceNode sessionsSource(&source, u"sessions");
        return decodeSessions(value, sessionsSource);
    };
    record.sessions = lenient(object, QStringLiteral("sessions"), sessions, source, record.unreadJson);
    record.preferredPort = lenient(object, QStringLiteral("preferredPort"), &integerOf, source, record.unreadJson);
    record.reach = lenient(object, QStringLiteral("reach"), &decodeReach, source, record.unreadJson);
    record.reachEdited = lenient(object, QStringLiteral("reachEdited"), &boolOf, source, record.unreadJson);

    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!recordKeys.contains(it.key()))
            record.unreadJson.insert(it.key(), source.text(it.key(), it.value()));
    }
    return record;
}

QJsonObject encodeSession(const SessionEntry &entry, RawSplicer &raw)
{
    QJsonObject object;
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
    raw.addTo(object, entry.unknownKeys);
    return object;
}

QJsonObject encodeRecord(const ProjectRecord &record, RawSplicer &raw)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), uuidText(record.id));
    object.insert(QStringLiteral("name"), record.name);
    object.insert(QStringLiteral("summary"), record.summary);
    object.insert(QStringLiteral("source"), record.source);
    object.insert(QStringLiteral("projectPath"), record.projectPath);
    QJsonObject launch;
    launch.insert(QStringLiteral("kind"), rawValue(record.launch.kind));
    launch.insert(QStringLiteral("target"), record.launch.target);
    raw.addTo(launch, record.launch.unknownKeys);
    object.insert(QStringLiteral("launch"), launch);
    if (record.session) {
        QJsonObject session;
        session.insert(QStringLiteral("provider"), rawValue(record.session->provider));
        session.insert(QStringLiteral("sessionID"), record.session->sessionID);
        session.insert(QStringLiteral("kind"), rawValue(record.session->kind));
        session.insert(QStringLiteral("target"), record.session->target);
        raw.addTo(session, record.session->unknownKeys);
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
            sessions.append(encodeSession(entry, raw));
        object.insert(QStringLiteral("sessions"), sessions);
    }
    putOptional(object, QStringLiteral("autoAddSessions"), record.autoAddSessions);
    putOptional(object, QStringLiteral("preferredPort"), record.preferredPort);
    if (record.reach)
        object.insert(QStringLiteral("reach"), QJsonArray::fromStringList(*record.reach));
    putOptional(object, QStringLiteral("reachEdited"), record.reachEdited);
    // Unread values go in last, where no field has a value: a field that has
    // one replaces them.
    raw.addTo(object, record.unreadJson);
    return object;
}

QByteArray encodeWith(const ProjectRegistry &registry, RawSplicer &raw)
{
    QJsonObject top;
    QJsonArray projects;
    for (const ProjectRecord &record : registry.projects)
        projects.append(encodeRecord(record, raw));
    top.insert(QStringLiteral("projects"), projects);
    top.insert(QStringLiteral("version"), registry.version);
    raw.addTo(top, registry.unknownKeys);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

} // namespace

std::optional<ProjectRecord> decodeRecord(const QJsonObject &object, QString *error)
{
    SourceNode none;
    return decodeRecord(object, error, none);
}

QJsonObject encodeSession(const SessionEntry &entry)
{
    RawSplicer raw(RawSplicer::Mode::parse);
    return encodeSession(entry, raw);
}

QJsonObject encodeRecord(const ProjectRecord &record)
{
    RawSplicer raw(RawSplicer::Mode::parse);
    return encodeRecord(record, raw);
}

QByteArray encode(const ProjectRegistry &registry)
{
    // A stand-in is found where it is not one only if a value of the
    // document holds its random mark; another mark then does.
    for (int attempt = 0; attempt < 4; ++attempt) {
        RawSplicer raw(RawSplicer::Mode::splice);
        if (auto spliced = raw.splice(encodeWith(registry, raw)))
            return *spliced;
    }
    RawSplicer parsed(RawSplicer::Mode::parse);
    return encodeWith(registry, parsed);
}

Decoded decode(const QByteArray &bytes)
{
    if (bytes.trimmed().isEmpty())
        return {std::nullopt, QStringLiteral("It is empty.")};
    QJsonParseError parseError{};
    QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // Qt refuses a whole document for one number a double cannot hold, which
    // other programs' JSON readers take; with such numbers blanked it reads
    // the rest, and their text is still taken from `bytes`.
    QList<qsizetype> outOfRange;
    if (parseError.error == QJsonParseError::IllegalNumber) {
        QByteArray blanked = bytes;
        outOfRange = JsonSource::blankOutOfRangeNumbers(blanked);
        if (!outOfRange.isEmpty())
            document = QJsonDocument::fromJson(blanked, &parseError);
    }
    if (parseError.error != QJsonParseError::NoError)
        return {std::nullopt, QStringLiteral("It is not valid JSON (%1 at %2).")
                                  .arg(parseError.errorString(), placeOf(bytes, parseError.offset))};
    if (!document.isObject())
        return {std::nullopt, QStringLiteral("Its top level is not a JSON object.")};
    const QJsonObject top = document.object();
    SourceText sourceText(bytes, outOfRange);
    SourceNode source(&sourceText);

    ProjectRegistry registry;
    const QJsonValue version = top.value(QStringLiteral("version"));
    if (version.isUndefined())
        return {std::nullopt, QStringLiteral("\"version\" is missing.")};
    const auto versionNumber = source.isOutOfRange(QStringLiteral("version")) ? std::nullopt : integerOf(version);
    if (!versionNumber)
        return {std::nullopt, QStringLiteral("\"version\" must be a whole number.")};
    registry.version = *versionNumber;

    const QJsonValue projects = top.value(QStringLiteral("projects"));
    if (projects.isUndefined())
        return {std::nullopt, QStringLiteral("\"projects\" is missing.")};
    if (!projects.isArray())
        return {std::nullopt, QStringLiteral("\"projects\" must be a list.")};

    SourceNode projectsSource(&source, u"projects");
    const QJsonArray list = projects.toArray();
    registry.projects.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonValue item = list.at(i);
        const QString where = QStringLiteral("The imlet at position %1").arg(i + 1);
        if (!item.isObject())
            return {std::nullopt, QStringLiteral("%1 is not a JSON object.").arg(where)};
        const QJsonObject object = item.toObject();
        QString error;
        SourceNode recordSource(&projectsSource, i);
        auto record = decodeRecord(object, &error, recordSource);
        if (!record) {
            const QJsonValue name = object.value(QStringLiteral("name"));
            const QString named = name.isString() ? QStringLiteral(" (%1)").arg(quoted(name.toString())) : QString();
            return {std::nullopt, QStringLiteral("%1%2: %3").arg(where, named, error)};
        }
        registry.projects.append(std::move(*record));
    }

    for (auto it = top.begin(); it != top.end(); ++it) {
        if (it.key() != QLatin1String("version") && it.key() != QLatin1String("projects"))
            registry.unknownKeys.insert(it.key(), source.text(it.key(), it.value()));
    }
    return {std::move(registry), QString()};
}

}
