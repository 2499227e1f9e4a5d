/*
 * Turns the registry's JSON text into records and back, keeping unknown keys and some unreadable
 * values as raw text. Reading goes from decode() through decodeTree() to decodeRecord(), where an
 * ObjectReader holds the first problem as the message to show; writing goes from encode() to
 * writeRecord(). Both share a RecordCache that pairs a record's exact text with what it reads as,
 * so unchanged records need not be decoded or written afresh. encodeRecord() and the
 * decodeRecord() for a QJsonObject handle a single record in Qt's own form.
 */
#include "RegistryCodec.h"

#include "JsonSource.h"
#include "JsonTree.h"
#include "RegistryJsonWriter.h"
#include "UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <array>
#include <string_view>
#include <variant>

namespace RegistryCodec {

namespace {

using Node = qsizetype;
constexpr Node none = JsonTree::none;

// The keys each object reads, in the order they are read.
enum RecordKey {
    // Each value is the index of its key's text in recordKeys: rName is 1, and so is "name". A key
    // added to one list must go to the same place in the other, or fields would read each other's
    // values.
    rId, rName, rSummary, rSource, rProjectPath, rLaunch, rSession, rIconPath, rIsFavorite, rCreatedAt,
    rUpdatedAt, rLastOpenedAt, rSessions, rAutoAddSessions, rPreferredPort, rReach, rReachEdited,
};
constexpr std::array<std::string_view, 17> recordKeys = {
    "id", "name", "summary", "source", "projectPath", "launch", "session", "iconPath", "isFavorite",
    "createdAt", "updatedAt", "lastOpenedAt", "sessions", "autoAddSessions", "preferredPort", "reach",
    "reachEdited",
};

enum SessionKey {
    sId, sProvider, sSessionID, sLink, sCwd, sApp, sAddedAt, sUpdatedAt, sSummary, sNote, sBranch, sCommit,
    sDirty,
};
constexpr std::array<std::string_view, 13> sessionKeys = {
    "id", "provider", "sessionID", "link", "cwd", "app", "addedAt", "updatedAt", "summary", "note", "branch",
    "commit", "dirty",
};

// The readers of these short lists use bare positions: 0 is "kind" in launchKeys but "provider" in
// legacySessionKeys, where "kind" is 2.
constexpr std::array<std::string_view, 2> launchKeys = {"kind", "target"};
constexpr std::array<std::string_view, 4> legacySessionKeys = {"provider", "sessionID", "kind", "target"};
constexpr std::array<std::string_view, 2> documentKeys = {"version", "projects"};

QString quoted(const QString &text)
{
    return QStringLiteral("\"%1\"").arg(text);
}

// "a or b", "one of a, b or c"
QString choices(const QStringList &values)
{
    // A lone value needs no "or", and for an empty list first() below would be asked for -1 items.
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

// The members of one object, sorted out in one pass: the last member of each
// known key (as Qt's parser keeps the last of two equal keys), and the text
// of every other key.
template<std::size_t N>
struct Members {
    std::array<Node, N> known;
    RawJsonMembers unknown;

    Members(const JsonTree &tree, Node object, const std::array<std::string_view, N> &keys)
    {
        known.fill(none);
        for (Node m = tree.firstChild(object); m != none; m = tree.nextSibling(object, m)) {
            QByteArray decodedKey;
            QByteArrayView raw = tree.rawKey(m);
            if (tree.keyHasEscapes(m)) {
                decodedKey = tree.key(m).toUtf8();
                raw = decodedKey;
            }
            const auto at = std::find(keys.begin(), keys.end(), std::string_view(raw.data(), size_t(raw.size())));
            // An unknown key that occurs twice is likewise kept once, with its last text, as
            // insert() replaces.
            if (at != keys.end())
                known[size_t(at - keys.begin())] = m;
            else
                unknown.insert(tree.key(m), tree.text(m).toByteArray());
        }
    }
};

// Reads the keys of one JSON object, remembering the first problem met.
template<std::size_t N>
class ObjectReader
{
public:
    // The reader keeps references to the tree, the members and the keys, so all three must outlive
    // it.
    ObjectReader(const JsonTree &tree, const Members<N> &members, const std::array<std::string_view, N> &keys,
                 QString path)
        : m_tree(tree)
        , m_members(members)
        , m_keys(keys)
        , m_path(std::move(path))
    {
    }

    // The message doubles as the flag, so fail() must be given a text that is not empty.
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    Node node(int key) const { return m_members.known[size_t(key)]; }
    // For optional keys a null counts as absent. The required readers ask node() instead, so for
    // them null is a value of the wrong type: a null "name" gives "must be text", not "is
    // missing".
    bool isAbsent(int key) const { return node(key) == none || m_tree.type(node(key)) == JsonTree::Type::null; }

    // On a problem this returns an empty text and reading goes on, so several reads can stand in a
    // row with one check of failed() after them. The result means nothing until that check.
    QString requiredString(int key)
    {
        const Node v = node(key);
        if (v == none) {
            fail(QStringLiteral("%1 is missing.").arg(name(key)));
            return {};
        }
        if (!m_tree.isString(v)) {
            fail(QStringLiteral("%1 must be text.").arg(name(key)));
            return {};
        }
        return m_tree.string(v);
    }

    std::optional<QString> optionalString(int key)
    {
        if (isAbsent(key))
            return std::nullopt;
        if (!m_tree.isString(node(key))) {
            fail(QStringLiteral("%1 must be text.").arg(name(key)));
            return std::nullopt;
        }
        return m_tree.string(node(key));
    }

    std::optional<bool> optionalBool(int key)
    {
        if (isAbsent(key))
            return std::nullopt;
        if (m_tree.type(node(key)) != JsonTree::Type::boolean) {
            fail(QStringLiteral("%1 must be true or false.").arg(name(key)));
            return std::nullopt;
        }
        return m_tree.boolean(node(key));
    }

    // Returns none exactly when this call found a problem, so a caller that has checked failed()
    // holds a real object.
    Node requiredObject(int key)
    {
        const Node v = node(key);
        if (v == none)
            fail(QStringLiteral("%1 is missing.").arg(name(key)));
        else if (m_tree.type(v) != JsonTree::Type::object)
            fail(QStringLiteral("%1 must be an object.").arg(name(key)));
        else
            return v;
        return none;
    }

    // An enumeration key; the error lists the accepted values so the
    // person fixing the file does not have to guess them.
    template<typename Enum, std::size_t M>
    Enum requiredEnum(int key, std::optional<Enum> (*fromRaw)(const QString &), const std::array<Enum, M> &cases)
    {
        const QString raw = requiredString(key);
        if (failed())
            return Enum{};
        const auto value = fromRaw(raw);
        if (!value) {
            QStringList accepted;
            for (Enum c : cases)
                accepted.append(rawValue(c));
            // The three texts go into one arg() call, which fills the places in a single pass; in
            // chained calls a "%3" inside the file's own text would be replaced as well.
            fail(QStringLiteral("%1 is %2; it must be %3.").arg(name(key), quoted(raw), choices(accepted)));
            return Enum{};
        }
        return *value;
    }

    // The first message wins: problems are reported in the order the keys are read, and a later
    // one cannot cover up its cause.
    void fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
    }

    // With the path "launch" and key 0 this gives "launch.kind" in quotes; with an empty path,
    // just the quoted key.
    QString name(int key) const
    {
        const QString k = QString::fromLatin1(m_keys[size_t(key)].data(), qsizetype(m_keys[size_t(key)].size()));
        return quoted(m_path.isEmpty() ? k : m_path + '.' + k);
    }

private:
    const JsonTree &m_tree;
    const Members<N> &m_members;
    const std::array<std::string_view, N> &m_keys;
    QString m_path;
    QString m_error;
};

// The error pointer is written through without a test, so unlike in decodeRecord() it must not be
// null.
std::optional<LaunchAction> decodeLaunch(const JsonTree &tree, Node object, QString *error)
{
    Members members(tree, object, launchKeys);
    ObjectReader reader(tree, members, launchKeys, QStringLiteral("launch"));
    LaunchAction action;
    action.kind = reader.requiredEnum(0, &launchKindFromRaw, allLaunchKinds);
    action.target = reader.requiredString(1);
    if (reader.failed()) {
        *error = reader.error();
        return std::nullopt;
    }
    action.unknownKeys = std::move(members.unknown);
    return action;
}

// Strict like the launch: one missing or bad key refuses the session and, through decodeRecord()
// and decodeTree(), the whole registry.
std::optional<SessionReference> decodeSessionReference(const JsonTree &tree, Node object, QString *error)
{
    Members members(tree, object, legacySessionKeys);
    ObjectReader reader(tree, members, legacySessionKeys, QStringLiteral("session"));
    SessionReference ref;
    ref.provider = reader.requiredEnum(0, &sessionProviderFromRaw, allSessionProviders);
    ref.sessionID = reader.requiredString(1);
    ref.kind = reader.requiredEnum(2, &sessionLaunchKindFromRaw, allSessionLaunchKinds);
    ref.target = reader.requiredString(3);
    if (reader.failed()) {
        *error = reader.error();
        return std::nullopt;
    }
    ref.unknownKeys = std::move(members.unknown);
    return ref;
}

// The reader's message is dropped, since a session that does not read is no error for the record:
// lenient() keeps the whole list as text instead.
std::optional<SessionEntry> decodeSession(const JsonTree &tree, Node value)
{
    if (tree.type(value) != JsonTree::Type::object)
        return std::nullopt;
    Members members(tree, value, sessionKeys);
    ObjectReader reader(tree, members, sessionKeys, QString());
    SessionEntry entry;
    entry.id = reader.requiredString(sId);
    entry.provider = reader.requiredString(sProvider);
    entry.sessionID = reader.optionalString(sSessionID);
    entry.link = reader.optionalString(sLink);
    entry.cwd = reader.optionalString(sCwd);
    entry.app = reader.optionalString(sApp);
    entry.addedAt = reader.requiredString(sAddedAt);
    entry.updatedAt = reader.requiredString(sUpdatedAt);
    entry.summary = reader.requiredString(sSummary);
    entry.note = reader.optionalString(sNote);
    entry.branch = reader.optionalString(sBranch);
    entry.commit = reader.optionalString(sCommit);
    entry.dirty = reader.optionalBool(sDirty);
    if (reader.failed())
        return std::nullopt;
    entry.unknownKeys = std::move(members.unknown);
    return entry;
}

std::optional<QList<SessionEntry>> decodeSessions(const JsonTree &tree, Node value)
{
    if (tree.type(value) != JsonTree::Type::array)
        return std::nullopt;
    QList<SessionEntry> list;
    for (Node item = tree.firstChild(value); item != none; item = tree.nextSibling(value, item)) {
        auto entry = decodeSession(tree, item);
        // One unreadable entry turns down the whole list. Were it merely left out, the field would
        // have a value, the stored text would not be kept, and the next save would lose the entry.
        if (!entry)
            return std::nullopt;
        list.append(std::move(*entry));
    }
    return list;
}

std::optional<QStringList> decodeReach(const JsonTree &tree, Node value)
{
    if (tree.type(value) != JsonTree::Type::array)
        return std::nullopt;
    QStringList list;
    for (Node item = tree.firstChild(value); item != none; item = tree.nextSibling(value, item)) {
        // Any text is taken, known as a reach or not, but a single item that is not text turns
        // down the whole array.
        if (!tree.isString(item))
            return std::nullopt;
        list.append(tree.string(item));
    }
    return list;
}

std::optional<bool> boolOf(const JsonTree &tree, Node value)
{
    if (tree.type(value) != JsonTree::Type::boolean)
        return std::nullopt;
    return tree.boolean(value);
}

std::optional<qint64> integerOf(const JsonTree &tree, Node value)
{
    return tree.integer(value);
}

// A lenient key: a value that reads becomes the field; one that does not is
// kept as it was stored, so the next save writes it back.
template<typename Read>
auto lenient(const JsonTree &tree, Node value, const char *key, Read read, RawJsonMembers &unread)
    -> decltype(read(tree, value))
{
    // A null is treated as no value and is not kept either, so it leaves no trace in the record.
    if (value == none || tree.type(value) == JsonTree::Type::null)
        return std::nullopt;
    // If "preferredPort" holds the text "abc", the read gives nothing, the field stays empty and
    // the stored JSON text goes into unread under that key. If it holds 8080, the field is 8080
    // and unread is untouched.
    auto result = read(tree, value);
    if (!result)
        unread.insert(QString::fromLatin1(key), tree.text(value).toByteArray());
    return result;
}

// The strict keys come first, and a problem with one refuses the record; the four lenient ones
// follow once it is sure to be returned. error may be null when only the outcome matters.
std::optional<ProjectRecord> decodeRecord(const JsonTree &tree, Node object, QString *error)
{
    Members members(tree, object, recordKeys);
    ObjectReader reader(tree, members, recordKeys, QString());
    ProjectRecord record;

    const QString idText = reader.requiredString(rId);
    if (!reader.failed()) {
        if (const auto id = parseUuid(idText))
            record.id = *id;
        else
            reader.fail(QStringLiteral("\"id\" is %1, which is not a UUID.").arg(quoted(idText)));
    }
    record.name = reader.requiredString(rName);
    record.summary = reader.requiredString(rSummary);
    record.source = reader.requiredString(rSource);
    record.projectPath = reader.requiredString(rProjectPath);
    const Node launch = reader.requiredObject(rLaunch);
    // launch is none when its own check failed, and decodeLaunch() needs a real object, so nothing
    // is decoded after a problem.
    if (!reader.failed()) {
        QString launchError;
        if (auto action = decodeLaunch(tree, launch, &launchError))
            record.launch = std::move(*action);
        else
            reader.fail(launchError);
    }
    // A missing or null session is allowed, so requiredObject(), which would report it, does not
    // fit and the type is checked here.
    if (!reader.isAbsent(rSession)) {
        const Node session = reader.node(rSession);
        QString sessionError;
        if (tree.type(session) != JsonTree::Type::object)
            reader.fail(QStringLiteral("\"session\" must be an object."));
        else if (auto ref = decodeSessionReference(tree, session, &sessionError))
            record.session = std::move(*ref);
        else
            reader.fail(sessionError);
    }
    record.iconPath = reader.optionalString(rIconPath);
    record.isFavorite = reader.optionalBool(rIsFavorite).value_or(false);
    record.createdAt = reader.requiredString(rCreatedAt);
    record.updatedAt = reader.requiredString(rUpdatedAt);
    record.lastOpenedAt = reader.optionalString(rLastOpenedAt);
    // Optional but not lenient: a value that is neither a boolean nor null refuses the record.
    record.autoAddSessions = reader.optionalBool(rAutoAddSessions);

    if (reader.failed()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }

    // This must come before the lenient reads, which add to unreadJson: done after them, it would
    // throw away the texts they kept. Only unknown is moved from, so the reader still finds its
    // nodes.
    record.unreadJson = std::move(members.unknown);
    record.sessions = lenient(tree, reader.node(rSessions), "sessions", &decodeSessions, record.unreadJson);
    record.preferredPort =
        lenient(tree, reader.node(rPreferredPort), "preferredPort", &integerOf, record.unreadJson);
    record.reach = lenient(tree, reader.node(rReach), "reach", &decodeReach, record.unreadJson);
    record.reachEdited = lenient(tree, reader.node(rReachEdited), "reachEdited", &boolOf, record.unreadJson);
    return record;
}

// ---- writing the file ----

void writeString(RegistryJsonWriter &w, RegistryJsonWriter::Object &o, const char *key, const QString &value)
{
    o.member(QLatin1StringView(key));
    w.string(value);
}

void writeOptional(RegistryJsonWriter &w, RegistryJsonWriter::Object &o, const char *key,
                   const std::optional<QString> &value)
{
    // The key is announced even without a value, since the writer may hold kept text for it; the
    // value is written only when member() says so.
    if (o.member(QLatin1StringView(key), value.has_value()))
        w.string(*value);
}

void writeOptional(RegistryJsonWriter &w, RegistryJsonWriter::Object &o, const char *key,
                   const std::optional<bool> &value)
{
    if (o.member(QLatin1StringView(key), value.has_value()))
        w.boolean(*value);
}

void writeSession(RegistryJsonWriter &w, const SessionEntry &entry, int depth)
{
    // The members go out in ascending key order, "addedAt" to "updatedAt", not in the order they
    // are read. The writer has the unknown keys from the start, while the known ones pass by; a
    // new key belongs in its sorted place.
    RegistryJsonWriter::Object o(w, depth, &entry.unknownKeys);
    writeString(w, o, "addedAt", entry.addedAt);
    writeOptional(w, o, "app", entry.app);
    writeOptional(w, o, "branch", entry.branch);
    writeOptional(w, o, "commit", entry.commit);
    writeOptional(w, o, "cwd", entry.cwd);
    writeOptional(w, o, "dirty", entry.dirty);
    writeString(w, o, "id", entry.id);
    writeOptional(w, o, "link", entry.link);
    writeOptional(w, o, "note", entry.note);
    writeString(w, o, "provider", entry.provider);
    writeOptional(w, o, "sessionID", entry.sessionID);
    writeString(w, o, "summary", entry.summary);
    writeString(w, o, "updatedAt", entry.updatedAt);
}

// A record as it stands among the records of the file, its closing brace
// `depth` levels in.
void writeRecord(RegistryJsonWriter &w, const ProjectRecord &record, int depth)
{
    RegistryJsonWriter::Object o(w, depth, &record.unreadJson);
    const int inner = o.valueDepth();
    writeOptional(w, o, "autoAddSessions", record.autoAddSessions);
    writeString(w, o, "createdAt", record.createdAt);
    writeOptional(w, o, "iconPath", record.iconPath);
    writeString(w, o, "id", uuidText(record.id));
    o.member(QLatin1StringView("isFavorite"));
    w.boolean(record.isFavorite);
    writeOptional(w, o, "lastOpenedAt", record.lastOpenedAt);
    o.member(QLatin1StringView("launch"));
    {
        // The block bounds the nested object, so that it has ended before "name" goes into the
        // outer one.
        RegistryJsonWriter::Object launch(w, inner, &record.launch.unknownKeys);
        launch.member(QLatin1StringView("kind"));
        w.string(rawValue(record.launch.kind));
        writeString(w, launch, "target", record.launch.target);
    }
    writeString(w, o, "name", record.name);
    if (o.member(QLatin1StringView("preferredPort"), record.preferredPort.has_value()))
        w.integer(*record.preferredPort);
    writeString(w, o, "projectPath", record.projectPath);
    // An empty list is a value too and is written as an array without elements; only a field with
    // no value is passed over.
    if (o.member(QLatin1StringView("reach"), record.reach.has_value())) {
        RegistryJsonWriter::Array reach(w, inner);
        for (const QString &text : *record.reach) {
            reach.element();
            w.string(text);
        }
    }
    writeOptional(w, o, "reachEdited", record.reachEdited);
    if (o.member(QLatin1StringView("session"), record.session.has_value())) {
        RegistryJsonWriter::Object session(w, inner, &record.session->unknownKeys);
        session.member(QLatin1StringView("kind"));
        w.string(rawValue(record.session->kind));
        session.member(QLatin1StringView("provider"));
        w.string(rawValue(record.session->provider));
        writeString(w, session, "sessionID", record.session->sessionID);
        writeString(w, session, "target", record.session->target);
    }
    if (o.member(QLatin1StringView("sessions"), record.sessions.has_value())) {
        RegistryJsonWriter::Array sessions(w, inner);
        for (const SessionEntry &entry : *record.sessions) {
            sessions.element();
            // An entry lies one array deeper than the record's own members, so its depth comes
            // from the array and not from inner.
            writeSession(w, entry, sessions.valueDepth());
        }
    }
    writeString(w, o, "source", record.source);
    writeString(w, o, "summary", record.summary);
    writeString(w, o, "updatedAt", record.updatedAt);
}

// Records stand in the "projects" array of the top-level object.
constexpr int recordDepth = 2;

// ---- the QJsonObject forms ----

void addKept(QJsonObject &object, const RawJsonMembers &members)
{
    // Fields already in the object win over kept text. value() goes through Qt, so numbers may be
    // rounded in this form; a text Qt cannot hold gives Undefined, and inserting that into a
    // QJsonObject leaves the key out.
    for (auto it = members.members().cbegin(); it != members.members().cend(); ++it) {
        if (!object.contains(it.key()))
            object.insert(it.key(), members.value(it.key()));
    }
}

template<typename T>
void putOptional(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, *value);
}

// Why Qt refuses `bytes`, as the error has always read; or the document it
// takes where the tree did not, which should not happen.
std::variant<QString, QJsonDocument> qtReading(const QByteArray &bytes)
{
    QJsonParseError parseError{};
    QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // Qt refuses a whole document for one number a double cannot hold; with
    // such numbers blanked it reads the rest.
    if (parseError.error == QJsonParseError::IllegalNumber) {
        // The blanking is done in a copy, as placeOf() below counts lines in the bytes as they
        // came. When nothing was blanked, the first error stands.
        QByteArray blanked = bytes;
        if (!JsonSource::blankOutOfRangeNumbers(blanked).isEmpty())
            document = QJsonDocument::fromJson(blanked, &parseError);
    }
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("It is not valid JSON (%1 at %2).")
            .arg(parseError.errorString(), placeOf(bytes, parseError.offset));
    return document;
}

} // namespace

// Tells the tree which records of a file are, byte for byte, records of the
// file last read or written, so they are neither parsed nor decoded again.
// Records mostly stand where they stood; one changed, added or removed
// record shifts the rest by one, so a few places around the expected one
// are tried.
struct SequenceMatch {
    // How many known records are tried from next on. With A, B, C known and a file of A, C, the
    // second record fails against B, matches C, and next moves past it. A new record matches none
    // and leaves next alone. If eight or more known records in a row are gone, the ones after them
    // are out of reach and are decoded again, which costs only time.
    static constexpr size_t window = 8;

    const std::vector<RecordCache::Known> *known = nullptr;
    size_t next = 0;
    // Where each taken record begins, and which known record it is.
    std::vector<std::pair<const char *, size_t>> matches;

    // Called back by the tree with an offset into the text; returns the offset just past a known
    // record, or -1 when none begins there.
    static qsizetype at(void *context, QByteArrayView text, qsizetype at)
    {
        auto *self = static_cast<SequenceMatch *>(context);
        const size_t last = std::min(self->known->size(), self->next + window);
        for (size_t candidate = self->next; candidate < last; ++candidate) {
            const QByteArray &k = (*self->known)[candidate].text;
            // The size test comes first so that the comparison stays inside the text. A known text
            // runs to the record's closing brace, so equal bytes mean the whole object is equal.
            if (k.size() <= text.size() - at && std::memcmp(k.constData(), text.data() + at, size_t(k.size())) == 0) {
                self->matches.emplace_back(text.data() + at, candidate);
                self->next = candidate + 1;
                return at + k.size();
            }
        }
        return -1;
    }
};

namespace {

// match is null when no records are known yet. sequence must not be null: it receives each
// record's text and reading in file order, and after a failure it is only partly filled.
Decoded decodeTree(const JsonTree &tree, const SequenceMatch *match, std::vector<RecordCache::Known> *sequence,
                   RecordCache::Counts *counts)
{
    size_t nextMatch = 0;
    const Node top = tree.root();
    if (tree.type(top) != JsonTree::Type::object)
        return {std::nullopt, QStringLiteral("Its top level is not a JSON object.")};
    Members members(tree, top, documentKeys);

    ProjectRegistry registry;
    const Node version = members.known[0];
    if (version == none)
        return {std::nullopt, QStringLiteral("\"version\" is missing.")};
    // The number is only read and passed on; no version is refused for being too high or too low.
    const auto versionNumber = tree.integer(version);
    if (!versionNumber)
        return {std::nullopt, QStringLiteral("\"version\" must be a whole number.")};
    registry.version = *versionNumber;

    const Node projects = members.known[1];
    if (projects == none)
        return {std::nullopt, QStringLiteral("\"projects\" is missing.")};
    if (tree.type(projects) != JsonTree::Type::array)
        return {std::nullopt, QStringLiteral("\"projects\" must be a list.")};

    qsizetype count = 0;
    for (Node item = tree.firstChild(projects); item != none; item = tree.nextSibling(projects, item))
        ++count;
    registry.projects.reserve(count);
    sequence->reserve(size_t(count));
    qsizetype position = 0;
    for (Node item = tree.firstChild(projects); item != none; item = tree.nextSibling(projects, item)) {
        ++position;
        const QString where = QStringLiteral("The imlet at position %1").arg(position);
        if (tree.type(item) != JsonTree::Type::object)
            return {std::nullopt, QStringLiteral("%1 is not a JSON object.").arg(where)};
        const QByteArrayView text = tree.text(item);
        if (tree.isOpaque(item) && match) {
            // Only a text the cache knows is taken whole: it reads as it did.
            while (nextMatch < match->matches.size() && match->matches[nextMatch].first < text.data())
                ++nextMatch;
            // A known text may also have been noted outside this array, so matches that begin
            // earlier are passed over and only one that begins exactly at this item counts. The
            // addresses can be compared because both point into the same bytes.
            if (nextMatch < match->matches.size() && match->matches[nextMatch].first == text.data()) {
                const RecordCache::Known &hit = (*match->known)[match->matches[nextMatch].second];
                registry.projects.append(hit.record);
                // Copied, not moved: hit lies in the cache's own list, which must stay whole in
                // case a later record fails.
                sequence->push_back(hit);
                ++counts->reused;
                continue;
            }
        }
        QString error;
        auto record = decodeRecord(tree, item, &error);
        if (!record) {
            // The name is looked up again just for the message, as there is no record to ask. A
            // second imlet called Notes may give: The imlet at position 2 ("Notes"): "summary"
            // must be text.
            QString named;
            for (Node m = tree.firstChild(item); m != none; m = tree.nextSibling(item, m)) {
                if (tree.key(m) == QLatin1String("name"))
                    named = tree.isString(m) ? QStringLiteral(" (%1)").arg(quoted(tree.string(m))) : QString();
            }
            return {std::nullopt, QStringLiteral("%1%2: %3").arg(where, named, error)};
        }
        ++counts->decoded;
        if (sequence)
            sequence->push_back({text.toByteArray(), *record});
        registry.projects.append(std::move(*record));
    }
    registry.unknownKeys = std::move(members.unknown);
    return {std::move(registry), QString()};
}

} // namespace

std::optional<ProjectRecord> decodeRecord(const QJsonObject &object, QString *error)
{
    // The object is turned into text so that one reader serves both forms, with the same checks
    // and messages. Unknown keys are kept as Qt writes them here, so a number Qt had already
    // rounded stays rounded.
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const JsonTree tree(text);
    if (!tree.isValid()) {
        if (error)
            *error = QStringLiteral("The record is not valid JSON.");
        return std::nullopt;
    }
    return decodeRecord(tree, tree.root(), error);
}

QJsonObject encodeSession(const SessionEntry &entry)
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
    // Has to come last, as it fills only the keys that are still free.
    addKept(object, entry.unknownKeys);
    return object;
}

QJsonObject encodeRecord(const ProjectRecord &record)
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
    addKept(launch, record.launch.unknownKeys);
    object.insert(QStringLiteral("launch"), launch);
    if (record.session) {
        QJsonObject session;
        session.insert(QStringLiteral("provider"), rawValue(record.session->provider));
        session.insert(QStringLiteral("sessionID"), record.session->sessionID);
        session.insert(QStringLiteral("kind"), rawValue(record.session->kind));
        session.insert(QStringLiteral("target"), record.session->target);
        addKept(session, record.session->unknownKeys);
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
    // Unread values go in last, where no field has a value: a field that has
    // one replaces them.
    addKept(object, record.unreadJson);
    return object;
}

// Writes the whole document, reusing the text of a record that equals the one last written under
// its id. The cache may be null; otherwise its texts and records are replaced only at the end,
// once each newly written record has been read back.
QByteArray encode(const ProjectRegistry &registry, RecordCache *cache)
{
    QHash<QUuid, RecordCache::Written> written;
    std::vector<RecordCache::Known> sequence;
    if (cache) {
        cache->m_counts.encoded = 0;
        written.reserve(registry.projects.size());
        sequence.reserve(size_t(registry.projects.size()));
    }
    // A guess that spares regrowth: the last size plus 4096 bytes or, for three records without a
    // cache, 3 * 2048 + 64 = 6208. The array still grows when the text is longer.
    const qsizetype expected = cache && !cache->m_lastBytes.isEmpty() ? cache->m_lastBytes.size() + 4096
                                                                      : registry.projects.size() * 2048 + 64;
    QByteArray out;
    out.reserve(expected);
    RegistryJsonWriter w(out);
    {
        RegistryJsonWriter::Object top(w, 0, &registry.unknownKeys);
        if (top.member(QLatin1StringView("projects"))) {
            RegistryJsonWriter::Array projects(w, 1);
            for (qsizetype i = 0; i < registry.projects.size(); ++i) {
                const ProjectRecord &record = registry.projects.at(i);
                projects.element();
                if (!cache) {
                    writeRecord(w, record, recordDepth);
                    continue;
                }
                const auto known = cache->m_written.constFind(record.id);
                // The id only finds the candidate; full equality decides. An edit that left
                // updatedAt alone is therefore still written, and of two records with one id
                // neither gets the other's text unless they are equal.
                if (known != cache->m_written.constEnd() && known->record == record) {
                    // This text was cut from a document at the same depth, so its indentation
                    // fits.
                    w.raw(known->known.text);
                    written.insert(record.id, *known);
                    sequence.push_back(known->known);
                    continue;
                }
                // Taken after element(), so that the text cut out below begins with the record
                // itself, not with what separates it from the one before.
                const qsizetype start = out.size();
                writeRecord(w, record, recordDepth);
                ++cache->m_counts.encoded;
                RecordCache::Known fresh{out.sliced(start), record};
                // What the text reads back as: what it read as when the file
                // held it already (a record's place rarely moves), else
                // worked out now, for the few records a save changes.
                const auto &before = cache->m_sequence;
                // Serves the first save after a load above all: decode() fills m_sequence but not
                // m_written, so the records are written anew, and where the text came out as it
                // was, its reading is taken over without parsing.
                const auto same = [&](size_t at) { return at < before.size() && before[at].text == fresh.text; };
                if (same(size_t(i))) {
                    fresh.record = before[size_t(i)].record;
                } else {
                    // The reading can differ from the record given. One with preferredPort 8080
                    // and an older unreadable text kept for that key writes only the 8080, and
                    // read back it has no kept text. The cache must hold what a decode would give.
                    const JsonTree tree(fresh.text);
                    auto reread = tree.isValid() ? decodeRecord(tree, tree.root(), nullptr) : std::nullopt;
                    if (!reread) {
                        // This record's text is already in the output, and the remaining records
                        // take the plain branch above. The cache keeps its former texts and
                        // readings, which still belong together.
                        sequence.clear();
                        cache = nullptr; // a text that does not read back is not worth remembering
                        continue;
                    }
                    fresh.record = std::move(*reread);
                }
                // Two records are stored: the one given, to compare with next time, and, inside
                // fresh, the one its text reads as. fresh is copied here because the next line
                // moves it away.
                written.insert(record.id, {record, fresh});
                sequence.push_back(std::move(fresh));
            }
        }
        if (top.member(QLatin1StringView("version")))
            w.integer(registry.version);
    }
    out += '\n';
    if (cache) {
        cache->m_written = std::move(written);
        cache->m_sequence = std::move(sequence);
        // Kept top-level text in the place of a field reads differently, so
        // only a plain document is remembered as what it reads as.
        if (!registry.unknownKeys.contains(QStringLiteral("projects"))
            && !registry.unknownKeys.contains(QStringLiteral("version"))) {
            // Built from the records as read back, not from the registry given, so that decode()
            // can return it for these bytes as if it had parsed them.
            ProjectRegistry readsAs;
            readsAs.version = registry.version;
            readsAs.unknownKeys = registry.unknownKeys;
            readsAs.projects.reserve(qsizetype(cache->m_sequence.size()));
            for (const RecordCache::Known &k : cache->m_sequence)
                readsAs.projects.append(k.record);
            cache->m_lastBytes = out;
            cache->m_lastRegistry = std::move(readsAs);
        } else {
            // The next decode() then has to read the document, but it can still use the record
            // texts in m_sequence.
            cache->m_lastBytes.clear();
            cache->m_lastRegistry.reset();
        }
    }
    return out;
}

// The cheapest way comes first: the same bytes as last time give the stored registry; otherwise
// known records are skipped and the rest decoded. A failure changes only the counts in the cache,
// so the next good file still profits from the older texts.
Decoded decode(const QByteArray &bytes, RecordCache *cache)
{
    if (cache) {
        cache->m_counts.reused = cache->m_counts.decoded = 0;
        // m_lastRegistry is asked first because encode() can leave it and m_lastBytes both empty,
        // and an empty input would then equal those bytes.
        if (cache->m_lastRegistry && bytes == cache->m_lastBytes) {
            cache->m_counts.reused = cache->m_lastRegistry->projects.size();
            return {cache->m_lastRegistry, QString()};
        }
    }
    if (bytes.trimmed().isEmpty())
        return {std::nullopt, QStringLiteral("It is empty.")};

    SequenceMatch match;
    JsonTree::Skip skip;
    if (cache && !cache->m_sequence.empty()) {
        // match borrows the cache's list, so m_sequence must not be replaced until decodeTree() is
        // done.
        match.known = &cache->m_sequence;
        skip = {&SequenceMatch::at, &match, 2};
    }
    std::optional<JsonTree> tree(std::in_place, bytes, skip);
    QByteArray qtText;
    if (!tree->isValid()) {
        auto reading = qtReading(bytes);
        if (const auto *error = std::get_if<QString>(&reading))
            return {std::nullopt, *error};
        // Qt took a text the tree did not: read what Qt read.
        qtText = std::get<QJsonDocument>(reading).toJson(QJsonDocument::Compact);
        // The noted places point into bytes, while the new tree stands on qtText and is built
        // without skipping.
        match.matches.clear();
        tree.emplace(qtText);
        if (!tree->isValid())
            return {std::nullopt, QStringLiteral("It is not valid JSON.")};
    }

    std::vector<RecordCache::Known> sequence;
    RecordCache::Counts counts;
    Decoded result = decodeTree(*tree, match.known ? &match : nullptr, &sequence, &counts);
    if (cache) {
        cache->m_counts.reused = counts.reused;
        cache->m_counts.decoded = counts.decoded;
        if (result) {
            // m_written stays as encode() left it; its entries are compared with the record before
            // they are used.
            cache->m_sequence = std::move(sequence);
            cache->m_lastBytes = bytes;
            cache->m_lastRegistry = result.registry;
        }
    }
    return result;
}

}
