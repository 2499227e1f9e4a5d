/*
 * Builds registry documents as Qt JSON objects or raw text, runs them through
 * RegistryCodec::decode and encode, and compares the records, error texts and written bytes that
 * come out. minimalRecord is the base, and changed, setKey and setNested derive the broken or
 * richer variants from it. decodeOrFail and decodeOne carry bytes into a ProjectRegistry or
 * ProjectRecord; written and writtenRecord carry them back to a QJsonObject, so a round trip ends
 * in one equality. Three parameterized suites take the refused files, the malformed lenient keys
 * and the null optionals. Tests on key order or number spelling look at the bytes instead, because
 * a parsed QJsonObject has lost both.
 */
#include "RegistryCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <vector>

// projects.json is shared with the command-line helper and the AI-tool skill,
// so these tests hold the codec to the file's form: which keys must be there,
// which may be wrong without costing the file, and what a save writes back.

// Internal linkage keeps these printers clear of any that another test file
// may define for the same types.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// The value is wrapped in a list because a QJsonDocument takes an object or an array at its top. A
// failed comparison therefore shows the number 3 as [3], and an undefined value, such as a key
// that was not written, as [null].
static void PrintTo(const QJsonValue &value, std::ostream *out)
{
    *out << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

static void PrintTo(const QJsonObject &object, std::ostream *out)
{
    *out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// Upper case with hyphens and no braces is the form the codec writes, so a record made with this
// id can equal its own round trip. A lower-case id here would come back changed and break the
// whole-object comparisons.
const QString kTallyId = QStringLiteral("3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60");
const QString kOtherId = QStringLiteral("0F4E2D6A-1B3C-4A5E-8F7D-9C2B1A3E5D70");
const QString kStamp = QStringLiteral("2025-03-14T09:26:53.589Z");

// A record as this application writes it when nothing optional is set.
QJsonObject minimalRecord(const QString &name = QStringLiteral("tally"), const QString &id = kTallyId)
{
    // isFavorite is included because the codec writes it even when it is false; without it the
    // record would not equal its round trip. The name also shapes both paths: "fine" gives
    // "~/fine" and "~/fine/Start fine.command".
    return QJsonObject{
        {"id", id},
        {"name", name},
        {"summary", "Counts things."},
        {"source", "Codex"},
        {"projectPath", "~/" + name},
        {"launch", QJsonObject{{"kind", "command"}, {"target", "~/" + name + "/Start " + name + ".command"}}},
        {"isFavorite", false},
        {"createdAt", kStamp},
        {"updatedAt", kStamp},
    };
}

// An entry of the "sessions" list: the five keys that an entry still has once its optional ones
// are null, plus sessionID, which repeats the id. The lenient rows take one of these keys away or
// give it a wrong type to spoil a whole list.
QJsonObject sessionEntry(const QString &id)
{
    return QJsonObject{
        {"id", id},
        {"provider", "claude"},
        {"sessionID", id},
        {"addedAt", kStamp},
        {"updatedAt", kStamp},
        {"summary", "Made the counter."},
    };
}

// The object under the singular key "session", which the codec treats more strictly than the
// "sessions" list: a wrong value in here refuses the file, while a wrong value in the list costs
// just that key.
QJsonObject legacySession()
{
    return QJsonObject{
        {"provider", "codex"},
        {"sessionID", "5C1D9E2A-7B3F-4E6D-A1C8-2F9B4D7E3A10"},
        {"kind", "url"},
        {"target", "codex://threads/5C1D9E2A-7B3F-4E6D-A1C8-2F9B4D7E3A10"},
    };
}

// A copy of `object` with `key` set to `value`, or removed when no value is given.
QJsonObject changed(QJsonObject object, const QString &key, const QJsonValue &value = QJsonValue::Undefined)
{
    // Undefined stands for "take the key out", so that null stays usable as a value: changed(o,
    // "summary") removes summary, while changed(o, "updatedAt", Null) leaves updatedAt in place
    // holding null. The codec tells the two apart, and so must the rows. The object came in by
    // value, so the caller's copy is untouched.
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// The version is a QJsonValue so that a test can pass something other than 1. The bytes are Qt's
// indented form, with a space after each colon, and the row "name past a double" depends on it:
// its replace looks for "name": "tally" with that space and would change nothing in compact text.
QByteArray documentOf(const QJsonArray &projects, const QJsonValue &version = 1)
{
    return QJsonDocument(QJsonObject{{"version", version}, {"projects", projects}}).toJson();
}

ProjectRegistry decodeOrFail(const QByteArray &bytes)
{
    RegistryCodec::Decoded decoded = RegistryCodec::decode(bytes);
    // EXPECT is used because GoogleTest's ASSERT macros return without a value and so do not
    // compile in a function that returns one. The test goes on after a failure here, with the
    // registry of the next line.
    EXPECT_TRUE(decoded) << decoded.error.toStdString();
    // After a refused file this yields a default registry rather than reading an empty optional.
    // Callers that index into projects should therefore assert its size first, as the tests below
    // do.
    return decoded.registry.value_or(ProjectRegistry{});
}

ProjectRecord decodeOne(const QJsonObject &record)
{
    const ProjectRegistry registry = decodeOrFail(documentOf(QJsonArray{record}));
    // Checked before first(), which must not be called on an empty list. When decodeOrFail has
    // already failed, this adds a second failure and the caller carries on with a default record.
    if (registry.projects.size() != 1) {
        ADD_FAILURE() << "expected one record, got " << registry.projects.size();
        return {};
    }
    return registry.projects.first();
}

QJsonObject written(const ProjectRegistry &registry)
{
    QJsonParseError error{};
    // The text is read back with Qt's own parser rather than with decode, so a mistake that the
    // codec made in both directions cannot cancel itself out, and output that is not JSON is
    // reported at once.
    const QJsonDocument document = QJsonDocument::fromJson(RegistryCodec::encode(registry), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

QJsonObject writtenRecord(const ProjectRecord &record)
{
    ProjectRegistry registry;
    registry.projects = {record};
    // Qt's lookups turn a missing step into an undefined value and then into an empty object. If
    // the writer left out the list or the record, the caller's comparison fails with {} instead of
    // crashing.
    return written(registry).value("projects").toArray().at(0).toObject();
}

// Every object key of a written document, in the order it appears in the text.
QStringList keysInTextOrder(const QByteArray &bytes)
{
    // A key is a quoted string followed by a colon; a string value is followed by a comma, a
    // bracket or a line end and is passed over. The alternative \\. takes an escaped character as
    // a pair, so an escaped quote does not end the string early. The raw string carries the
    // delimiter re because the pattern itself contains a bracket followed by a quote, which would
    // otherwise end it.
    static const QRegularExpression key(QStringLiteral(R"re("((?:[^"\\]|\\.)*)"\s*:)re"));
    QStringList keys;
    for (const QRegularExpressionMatch &match : key.globalMatch(QString::fromUtf8(bytes)))
        keys.append(match.captured(1));
    // Keys of nested objects stand in the list right after the key that holds them, so {"launch":
    // {"kind": ...}, "name": ...} gives launch, kind, name.
    return keys;
}

// GoogleTest names may hold only letters, digits and underscores.
template<typename Row>
std::string rowName(const ::testing::TestParamInfo<Row> &info)
{
    std::string name = info.param.name;
    for (char &c : name) {
        // The cast matters because isalnum is undefined for a negative char, which a byte beyond
        // ASCII can be. "version beyond 64 bits" becomes "version_beyond_64_bits".
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

// ---------------------------------------------------------------------------
// Files that must not load at all.

struct UnreadableCase {
    // Becomes part of the test's name through rowName. GoogleTest wants these names unique within
    // a suite, so two rows must differ in more than punctuation: "port as-text" and "port as text"
    // would both end as port_as_text.
    std::string name;
    QByteArray bytes;
    // What the error must name so that someone with the file open in an
    // editor can find the fault.
    QStringList mentions;
};

// GoogleTest finds this through the namespace of the type, so it has to stay beside
// UnreadableCase. Without it a failing row would be shown as a dump of the struct's raw bytes.
void PrintTo(const UnreadableCase &row, std::ostream *out)
{
    *out << row.name;
}

// The broken record comes second, after a sound one, so each row also shows
// that one failing record costs the whole file.
UnreadableCase brokenRecord(std::string name, const std::function<void(QJsonObject &)> &breakIt,
                            QStringList mentions)
{
    // The broken record keeps the id kTallyId while the sound one takes kOtherId, so the two do
    // not clash over an id and the change made by breakIt is the one fault in the file.
    QJsonObject broken = minimalRecord();
    breakIt(broken);
    // Positions in the messages count from 1, so the second record is "position 2". Adding it here
    // makes each row built this way check the position besides its own mentions.
    mentions.prepend(QStringLiteral("position 2"));
    return {std::move(name), documentOf(QJsonArray{minimalRecord("fine", kOtherId), broken}), mentions};
}

std::function<void(QJsonObject &)> setKey(const QString &key, const QJsonValue &value)
{
    // Captures copies, so the returned function does not depend on the arguments outliving this
    // call. The insert overwrites a key that is already there, as with "id", and adds one that is
    // not, as with "iconPath".
    return [=](QJsonObject &record) { record.insert(key, value); };
}

std::function<void(QJsonObject &)> setNested(const QString &object, const QString &key, const QJsonValue &value)
{
    // A QJsonObject hands out its nested objects as copies, so the inner object is taken out,
    // changed and put back; changing the copy alone would leave the record as it was. An undefined
    // value passes through to changed and removes the inner key. The outer key should already hold
    // an object, since anything else reads as an empty one and loses its content.
    return [=](QJsonObject &record) { record.insert(object, changed(record.value(object).toObject(), key, value)); };
}

std::function<void(QJsonObject &)> withLegacySession(const QString &key, const QJsonValue &value)
{
    return [=](QJsonObject &record) {
        // minimalRecord has no "session", so a sound one goes in first. If setNested ran on the
        // bare record, it would build a session holding just the one key, and the row would fail
        // for the missing keys instead of the value it is about.
        record.insert("session", legacySession());
        setNested("session", key, value)(record);
    };
}

std::vector<UnreadableCase> unreadableCases()
{
    // Faults of syntax are written as raw text, since Qt's writer could not produce them. A list
    // at the top is valid JSON of the wrong shape and must be answered with "top level", while a
    // bare number is expected to be reported as a JSON error. In the row that names its line, the
    // stray comma follows the brace on the fourth line of the text, after the lines for the
    // opening brace, version and projects.
    std::vector<UnreadableCase> rows = {
        {"bytes that are not JSON", "{ this is not json", {"JSON"}},
        {"empty file", "", {"empty"}},
        {"file of white space", "\n  \n", {"empty"}},
        {"text after the document", R"({"version": 1, "projects": []} and more)", {"JSON"}},
        {"trailing comma", R"({"version": 1, "projects": [],})", {"JSON"}},
        {"invalid UTF-8", "{\"version\": 1, \"projects\": [], \"x\": \"\xff\xfe\"}", {"JSON"}},
        {"syntax error names its line", "{\n  \"version\": 1,\n  \"projects\": [\n    {,\n  ]\n}\n", {"line 4"}},
        {"top level is an array", "[]", {"top level"}},
        {"top level is an array of records", "[" + QJsonDocument(minimalRecord()).toJson() + "]", {"top level"}},
        {"top level is a number", "1", {"JSON"}},
        {"version missing", R"({"projects": []})", {"\"version\" is missing"}},
        {"version null", R"({"version": null, "projects": []})", {"\"version\" must be a whole number"}},
        {"version as text", R"({"version": "1", "projects": []})", {"\"version\" must be a whole number"}},
        {"version with a fraction", R"({"version": 1.5, "projects": []})", {"\"version\""}},
        {"version as flag", R"({"version": true, "projects": []})", {"\"version\""}},
        {"version beyond 64 bits", R"({"version": 1e30, "projects": []})", {"\"version\""}},
        {"projects missing", R"({"version": 1})", {"\"projects\" is missing"}},
        {"projects null", R"({"version": 1, "projects": null})", {"\"projects\" must be a list"}},
        {"projects as object", R"({"version": 1, "projects": {}})", {"\"projects\""}},
        {"record that is not an object", documentOf({minimalRecord("fine", kOtherId), "tally"}), {"position 2"}},
        // Qt reads a number no double can hold as 0 once the rest may be read;
        // a key that needs a number must not take that 0.
        {"version past a double", R"({"version": 1e400, "projects": []})", {"\"version\" must be a whole number"}},
        {"name past a double", documentOf({minimalRecord()}).replace("\"name\": \"tally\"", "\"name\": 1e400"),
         {"position 1", "\"name\" must be text"}},
        {"number past a double beside a malformed one", R"({"version": 1, "projects": [], "a": 1e400, "b": 1.2.3})",
         {"JSON", "line 1"}},

        brokenRecord("id not a UUID", setKey("id", "tally-1"), {"\"id\"", "tally-1", "\"tally\""}),
        brokenRecord("id in braces", setKey("id", "{" + kTallyId + "}"), {"\"id\""}),
        brokenRecord("id without hyphens", setKey("id", QString(kTallyId).remove('-')), {"\"id\""}),
        brokenRecord("id one digit short", setKey("id", kTallyId.chopped(1)), {"\"id\""}),
        brokenRecord("id with a non-hex digit", setKey("id", QString(kTallyId).replace(0, 1, "G")), {"\"id\""}),

        brokenRecord("launch as text", setKey("launch", "command"), {"\"launch\""}),
        brokenRecord("launch kind outside its values", setNested("launch", "kind", "script"),
                     {"\"launch.kind\" is \"script\"", "one of command, file, url, folder or none"}),
        brokenRecord("launch kind in capitals", setNested("launch", "kind", "Command"), {"\"launch.kind\""}),
        brokenRecord("launch kind missing", setNested("launch", "kind", QJsonValue::Undefined),
                     {"\"launch.kind\""}),
        brokenRecord("launch kind null", setNested("launch", "kind", QJsonValue::Null), {"\"launch.kind\""}),
        brokenRecord("launch target missing", setNested("launch", "target", QJsonValue::Undefined),
                     {"\"launch.target\""}),
        brokenRecord("launch target as number", setNested("launch", "target", 3), {"\"launch.target\""}),

        brokenRecord("legacy session as text", setKey("session", "codex"), {"\"session\""}),
        brokenRecord("legacy session provider outside its values", withLegacySession("provider", "gemini"),
                     {"\"session.provider\" is \"gemini\"", "codex or claude"}),
        brokenRecord("legacy session provider missing", withLegacySession("provider", QJsonValue::Undefined),
                     {"\"session.provider\""}),
        brokenRecord("legacy session kind outside its values", withLegacySession("kind", "file"),
                     {"\"session.kind\"", "url or command"}),
        brokenRecord("legacy session id as number", withLegacySession("sessionID", 5), {"\"session.sessionID\""}),
        brokenRecord("legacy session target missing", withLegacySession("target", QJsonValue::Undefined),
                     {"\"session.target\""}),

        brokenRecord("iconPath as number", setKey("iconPath", 1), {"\"iconPath\""}),
        brokenRecord("isFavorite as text", setKey("isFavorite", "true"), {"\"isFavorite\"", "true or false"}),
        brokenRecord("isFavorite as number", setKey("isFavorite", 1), {"\"isFavorite\""}),
        brokenRecord("lastOpenedAt as number", setKey("lastOpenedAt", 1741944413), {"\"lastOpenedAt\""}),
        brokenRecord("lastOpenedAt as object", setKey("lastOpenedAt", QJsonObject{}), {"\"lastOpenedAt\""}),
        brokenRecord("autoAddSessions as text", setKey("autoAddSessions", "yes"), {"\"autoAddSessions\""}),
    };

    // Every required key of a record, missing, null and of the wrong type.
    for (const char *key : {"id", "name", "summary", "source", "projectPath", "launch", "createdAt", "updatedAt"}) {
        // The quotes are part of what is looked for, so "id" cannot be satisfied by those letters
        // inside another word. Eight keys with three faults each add 24 rows, named like "id
        // missing", "id null" and "id as list".
        const QString quotedKey = QStringLiteral("\"%1\"").arg(key);
        // A QString of its own, copied into the removing lambda and passed to setKey, so the
        // conversion from the loop's char pointer is done once per key.
        const QString k = QString::fromLatin1(key);
        // When the missing key is "name", the error has no name to show for the record; the row
        // still holds, since it asks for the position and the key alone.
        rows.push_back(brokenRecord(std::string(key) + " missing", [k](QJsonObject &record) { record.remove(k); },
                                    {quotedKey + " is missing"}));
        // A null is there but holds the wrong type; "missing" would send the
        // reader looking for a key that is in plain sight.
        rows.push_back(brokenRecord(std::string(key) + " null", setKey(k, QJsonValue::Null), {quotedKey + " must be"}));
        // A list is wrong for all eight keys, as launch wants an object and the other seven want
        // text, so one value serves the whole loop.
        rows.push_back(brokenRecord(std::string(key) + " as list", setKey(k, QJsonArray{"x"}), {quotedKey + " must be"}));
    }
    return rows;
}

class Unreadable : public ::testing::TestWithParam<UnreadableCase>
{
};

TEST_P(Unreadable, FailsAsAWholeAndSaysWhere)
{
    const UnreadableCase &row = GetParam();
    const RegistryCodec::Decoded decoded = RegistryCodec::decode(row.bytes);
    // The message reads decoded.registry, which is sound because it is evaluated just when the
    // assertion fails, that is, when a registry was loaded after all. ASSERT stops the test there,
    // since the error checks below would have nothing to look at.
    ASSERT_FALSE(decoded) << "loaded " << decoded.registry->projects.size() << " records";
    EXPECT_FALSE(decoded.error.isEmpty());
    // Each mention is looked for on its own, so the wording around it may change without touching
    // the table. The test after this suite fixes one message word for word.
    for (const QString &mention : row.mentions)
        EXPECT_TRUE(decoded.error.contains(mention))
            << "error \"" << decoded.error.toStdString() << "\" does not name " << mention.toStdString();
}

// The full name of a row reads like RegistryCodec/Unreadable.FailsAsAWholeAndSaysWhere/empty_file,
// which is what a test filter has to match.
INSTANTIATE_TEST_SUITE_P(RegistryCodec, Unreadable, ::testing::ValuesIn(unreadableCases()),
                         rowName<UnreadableCase>);

TEST(RegistryCodecErrors, NameTheRecordByPositionAndName)
{
    // The whole sentence is compared here: the position counted from 1, the record's name in
    // quotes, the dotted path of the key, the value found and the values allowed. Two sound
    // records ahead put the broken one at position 3, not at its index 2.
    QJsonObject broken = minimalRecord("Weather board");
    setNested("launch", "kind", "script")(broken);
    const RegistryCodec::Decoded decoded =
        RegistryCodec::decode(documentOf({minimalRecord("fine", kOtherId), minimalRecord("also fine"), broken}));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error, QStringLiteral("The imlet at position 3 (\"Weather board\"): \"launch.kind\" is "
                                            "\"script\"; it must be one of command, file, url, folder or none."));
}

// ---------------------------------------------------------------------------
// The four lenient keys: a malformed value costs the key, never the file, and
// the next save writes it back as it was.

struct LenientCase {
    // Used through rowName like the names of the unreadable rows, so it must also stay unique once
    // spaces and punctuation have become underscores.
    std::string name;
    QString key;
    QJsonValue value;
};

void PrintTo(const LenientCase &row, std::ostream *out)
{
    *out << row.name;
}

// Ties a key's text to the optional field it is read into. A new lenient key needs a branch here
// as well as rows in lenientCases.
bool fieldPresent(const ProjectRecord &record, const QString &key)
{
    if (key == QLatin1String("sessions"))
        return record.sessions.has_value();
    if (key == QLatin1String("preferredPort"))
        return record.preferredPort.has_value();
    if (key == QLatin1String("reach"))
        return record.reach.has_value();
    if (key == QLatin1String("reachEdited"))
        return record.reachEdited.has_value();
    ADD_FAILURE() << "not a lenient key: " << key.toStdString();
    // Returning true makes the caller's EXPECT_FALSE fail too, so a mistyped key in the table
    // cannot pass as a key that was rightly left unread.
    return true;
}


std::vector<LenientCase> lenientCases()
{
    // Rows about one bad entry put this good one beside it, after it in the addedAt row and before
    // it in the others. The field must still be absent: a list with a bad entry is given up as a
    // whole, not trimmed to its good entries, and so can be written back complete.
    const QJsonObject good = sessionEntry("A1");
    return {
        {"port as text", "preferredPort", "3000"},
        {"port with a fraction", "preferredPort", 3000.5},
        {"port as flag", "preferredPort", true},
        {"port beyond 64 bits", "preferredPort", 1e30},
        {"port as list", "preferredPort", QJsonArray{3000}},
        {"sessions as object", "sessions", QJsonObject{{"id", "A1"}}},
        {"sessions as text", "sessions", "none"},
        {"session entry lacking summary", "sessions", QJsonArray{good, changed(sessionEntry("B2"), "summary")}},
        {"session entry lacking id", "sessions", QJsonArray{good, changed(sessionEntry("B2"), "id")}},
        {"session entry lacking addedAt", "sessions", QJsonArray{changed(sessionEntry("B2"), "addedAt"), good}},
        {"session entry with null updatedAt", "sessions",
         QJsonArray{good, changed(sessionEntry("B2"), "updatedAt", QJsonValue::Null)}},
        {"session entry with numeric provider", "sessions", QJsonArray{good, changed(sessionEntry("B2"), "provider", 2)}},
        {"session entry with dirty as text", "sessions", QJsonArray{good, changed(sessionEntry("B2"), "dirty", "yes")}},
        {"session entry with numeric branch", "sessions", QJsonArray{good, changed(sessionEntry("B2"), "branch", 7)}},
        {"session entry that is not an object", "sessions", QJsonArray{good, "B2"}},
        {"reach as text", "reach", "api-key"},
        {"reach holding a number", "reach", QJsonArray{"api-key", 3}},
        {"reach holding null", "reach", QJsonArray{"api-key", QJsonValue::Null}},
        {"reachEdited as text", "reachEdited", "true"},
        {"reachEdited as number", "reachEdited", 1},
    };
}

class Lenient : public ::testing::TestWithParam<LenientCase>
{
};

TEST_P(Lenient, LoadsWithoutTheKeyAndWritesItBack)
{
    const LenientCase &row = GetParam();
    QJsonObject stored = minimalRecord();
    // Values that differ from the defaults, so the checks below can tell that these keys were
    // read: an isFavorite of false would look the same if the codec had given up on the record.
    stored.insert("iconPath", "~/tally/icon.png");
    stored.insert("isFavorite", true);
    stored.insert(row.key, row.value);

    // A sound neighbour holding every lenient key shows that the failure
    // stays within its own record.
    QJsonObject neighbour = minimalRecord("fine", kOtherId);
    neighbour.insert("sessions", QJsonArray{sessionEntry("C3")});
    neighbour.insert("preferredPort", 4100);
    neighbour.insert("reach", QJsonArray{"api-key"});
    neighbour.insert("reachEdited", true);

    const ProjectRegistry registry = decodeOrFail(documentOf({stored, neighbour}));
    ASSERT_EQ(registry.projects.size(), 2);
    const ProjectRecord &record = registry.projects.at(0);
    // Absent here, yet not forgotten: the value must turn up again in the written document
    // compared at the end of the test.
    EXPECT_FALSE(fieldPresent(record, row.key));
    EXPECT_EQ(record.name, QStringLiteral("tally"));
    EXPECT_EQ(record.iconPath, QStringLiteral("~/tally/icon.png"));
    EXPECT_TRUE(record.isFavorite);
    EXPECT_EQ(record.launch.kind, LaunchKind::command);

    const ProjectRecord &other = registry.projects.at(1);
    // sessions is dereferenced on the next line, so its presence is asserted first. The fields
    // after it are compared as optionals with plain values, and an empty optional equals none of
    // those, so they need no check of their own.
    ASSERT_TRUE(other.sessions.has_value());
    EXPECT_EQ(other.sessions->size(), 1);
    EXPECT_EQ(other.preferredPort, 4100);
    EXPECT_EQ(other.reach, QStringList{"api-key"});
    EXPECT_EQ(other.reachEdited, true);

    const QJsonArray projects = written(registry).value("projects").toArray();
    // Comparing the whole object shows that the malformed value came back unchanged and that
    // nothing else was added or lost. QJsonObject equality takes no account of the order of keys
    // in the text.
    EXPECT_EQ(projects.at(0).toObject(), stored);
    EXPECT_EQ(projects.at(1).toObject(), neighbour);
}

INSTANTIATE_TEST_SUITE_P(RegistryCodec, Lenient, ::testing::ValuesIn(lenientCases()),
                         rowName<LenientCase>);

// ---------------------------------------------------------------------------
// Optional keys that hold null read as absent and are left out when written.

class NullOptional : public ::testing::TestWithParam<const char *>
{
};

TEST_P(NullOptional, ReadsAsAbsentAndIsLeftOut)
{
    const QString key = QString::fromLatin1(GetParam());
    QJsonObject stored = minimalRecord();
    // For isFavorite this replaces the false that minimalRecord sets; the other keys are new to
    // the record.
    stored.insert(key, QJsonValue::Null);

    const ProjectRecord record = decodeOne(stored);
    // The yardstick is the same record without the null. In the isFavorite row that record holds
    // false, so there the test says that null reads as false.
    ProjectRecord expected = decodeOne(minimalRecord());
    EXPECT_EQ(record, expected) << "null " << key.toStdString() << " did not read as absent";

    const QJsonObject out = writtenRecord(record);
    // isFavorite is the exception among these keys: its field is a plain flag and is written for
    // each record, so the null comes back as false instead of vanishing.
    if (key == QLatin1String("isFavorite"))
        EXPECT_EQ(out.value(key), QJsonValue(false));
    else
        EXPECT_FALSE(out.contains(key)) << key.toStdString() << " written as " << ::testing::PrintToString(out);
}

// The keys are already fit for test names, and rowName could not be used here because it reads a
// name member, which a plain const char * does not have.
INSTANTIATE_TEST_SUITE_P(RegistryCodec, NullOptional,
                         ::testing::Values("session", "iconPath", "isFavorite", "lastOpenedAt", "sessions",
                                           "autoAddSessions", "preferredPort", "reach", "reachEdited"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

TEST(RegistryCodecNull, OptionalSessionEntryKeysReadAsAbsent)
{
    QJsonObject entry = sessionEntry("A1");
    // These are the eight optional keys of an entry. For sessionID the null replaces the text that
    // sessionEntry set.
    for (const char *key : {"sessionID", "link", "cwd", "app", "note", "branch", "commit", "dirty"})
        entry.insert(key, QJsonValue::Null);
    QJsonObject stored = minimalRecord();
    stored.insert("sessions", QJsonArray{entry});

    const ProjectRecord record = decodeOne(stored);
    // That the list is there at all is part of the point: a null in an optional key does not spoil
    // the entry, while a null in a required one, such as updatedAt in lenientCases, makes the
    // whole list unread.
    ASSERT_TRUE(record.sessions.has_value());
    ASSERT_EQ(record.sessions->size(), 1);
    const SessionEntry &read = record.sessions->first();
    // Each operand asks whether the optional holds something, not what it holds. A dirty that had
    // been read as false would count as present and fail this check.
    EXPECT_FALSE(read.sessionID || read.link || read.cwd || read.app || read.note || read.branch || read.commit ||
                 read.dirty);
    // The nulls must not be set aside as unknown keys either, or the writer would put them back.
    EXPECT_TRUE(read.unknownKeys.isEmpty());

    const QJsonObject out = writtenRecord(record).value("sessions").toArray().at(0).toObject();
    // QJsonObject::keys() is sorted, so the expected names are in alphabetical order whatever the
    // text looks like. What remains are the five required keys.
    EXPECT_EQ(out.keys(), (QStringList{"addedAt", "id", "provider", "summary", "updatedAt"}));
}

// ---------------------------------------------------------------------------
// A record with every key.

QJsonObject fullRecord()
{
    QJsonObject record = minimalRecord();
    // Only the name changes; projectPath and the launch target were built from "tally" in
    // minimalRecord and keep it, which is what the reading test expects. The characters beyond
    // ASCII send the text through UTF-8 both ways.
    record.insert("name", "Tally ☕ café");
    record.insert("session", legacySession());
    record.insert("iconPath", "~/tally/icon.png");
    record.insert("isFavorite", true);
    // The three times differ from one another, so a field filled from its neighbour's key would be
    // noticed; minimalRecord uses one stamp for both of its times.
    record.insert("createdAt", "2025-03-14T09:26:53.589Z");
    record.insert("updatedAt", "2025-03-15T10:00:00.000Z");
    record.insert("lastOpenedAt", "2025-03-16T11:30:00.250Z");
    // The first entry has all 13 keys of a session, the second just the six of sessionEntry, so a
    // value leaking from one entry into the next would show. dirty is false on purpose: it must be
    // written back, unlike an absent one.
    record.insert("sessions", QJsonArray{
                                  QJsonObject{
                                      {"id", "S1"},
                                      {"provider", "codex"},
                                      {"sessionID", "codex-thread-1"},
                                      {"link", "https://claude.ai/chat/1"},
                                      {"cwd", "/home/ana/tally"},
                                      {"app", "Codex CLI 1.2"},
                                      {"addedAt", "2025-03-14T09:30:00.000Z"},
                                      {"updatedAt", "2025-03-14T12:00:00.000Z"},
                                      {"summary", "Added the counter."},
                                      {"note", "first pass"},
                                      {"branch", "main"},
                                      {"commit", "4f2a9c1"},
                                      {"dirty", false},
                                  },
                                  sessionEntry("S2"),
                              });
    record.insert("autoAddSessions", true);
    record.insert("preferredPort", 3000);
    record.insert("reach", QJsonArray{"api-key", "telemetry", "changes-data"});
    record.insert("reachEdited", true);
    return record;
}

TEST(RegistryCodecRecord, ReadsEveryKeyIntoItsField)
{
    const ProjectRecord record = decodeOne(fullRecord());
    EXPECT_EQ(record.id, QUuid::fromString(kTallyId));
    EXPECT_EQ(record.name, QStringLiteral("Tally ☕ café"));
    EXPECT_EQ(record.summary, QStringLiteral("Counts things."));
    EXPECT_EQ(record.source, QStringLiteral("Codex"));
    EXPECT_EQ(record.projectPath, QStringLiteral("~/tally"));
    EXPECT_EQ(record.launch, (LaunchAction{LaunchKind::command, "~/tally/Start tally.command"}));
    ASSERT_TRUE(record.session.has_value());
    EXPECT_EQ(record.session->provider, SessionProvider::codex);
    EXPECT_EQ(record.session->sessionID, QStringLiteral("5C1D9E2A-7B3F-4E6D-A1C8-2F9B4D7E3A10"));
    EXPECT_EQ(record.session->kind, SessionLaunchKind::url);
    EXPECT_EQ(record.session->target, QStringLiteral("codex://threads/5C1D9E2A-7B3F-4E6D-A1C8-2F9B4D7E3A10"));
    EXPECT_EQ(record.iconPath, QStringLiteral("~/tally/icon.png"));
    EXPECT_TRUE(record.isFavorite);
    EXPECT_EQ(record.createdAt, QStringLiteral("2025-03-14T09:26:53.589Z"));
    EXPECT_EQ(record.updatedAt, QStringLiteral("2025-03-15T10:00:00.000Z"));
    EXPECT_EQ(record.lastOpenedAt, QStringLiteral("2025-03-16T11:30:00.250Z"));
    EXPECT_EQ(record.autoAddSessions, true);
    EXPECT_EQ(record.preferredPort, 3000);
    EXPECT_EQ(record.reach, (QStringList{"api-key", "telemetry", "changes-data"}));
    EXPECT_EQ(record.reachEdited, true);
    // Nothing was set aside as unknown or malformed, so each key of the record was taken up by a
    // field.
    EXPECT_TRUE(record.unreadJson.isEmpty());

    ASSERT_TRUE(record.sessions.has_value());
    ASSERT_EQ(record.sessions->size(), 2);
    const SessionEntry &entry = record.sessions->at(0);
    EXPECT_EQ(entry.id, QStringLiteral("S1"));
    EXPECT_EQ(entry.provider, QStringLiteral("codex"));
    EXPECT_EQ(entry.sessionID, QStringLiteral("codex-thread-1"));
    EXPECT_EQ(entry.link, QStringLiteral("https://claude.ai/chat/1"));
    EXPECT_EQ(entry.cwd, QStringLiteral("/home/ana/tally"));
    EXPECT_EQ(entry.app, QStringLiteral("Codex CLI 1.2"));
    EXPECT_EQ(entry.addedAt, QStringLiteral("2025-03-14T09:30:00.000Z"));
    EXPECT_EQ(entry.updatedAt, QStringLiteral("2025-03-14T12:00:00.000Z"));
    EXPECT_EQ(entry.summary, QStringLiteral("Added the counter."));
    EXPECT_EQ(entry.note, QStringLiteral("first pass"));
    EXPECT_EQ(entry.branch, QStringLiteral("main"));
    EXPECT_EQ(entry.commit, QStringLiteral("4f2a9c1"));
    // Holds for a dirty that is present and false; an absent one would not equal false.
    EXPECT_EQ(entry.dirty, false);
    EXPECT_EQ(record.sessions->at(1).id, QStringLiteral("S2"));
}

TEST(RegistryCodecRecord, WritesEveryKeyBackAsRead)
{
    const QJsonObject stored = fullRecord();
    // Goes with the test above: that one proves each key reaches its field, this one that each
    // field reaches its key again. A new field needs its key in fullRecord for either test to
    // notice it.
    EXPECT_EQ(writtenRecord(decodeOne(stored)), stored);
}

// ---------------------------------------------------------------------------
// The written form.

TEST(RegistryCodecWriting, EmptyRegistryHoldsProjectsThenVersion)
{
    const QByteArray bytes = RegistryCodec::encode(ProjectRegistry::empty());
    // The order is taken from the text, since a QJsonObject sorts its keys itself and would show
    // the same order for any file.
    EXPECT_EQ(keysInTextOrder(bytes), (QStringList{"projects", "version"})) << bytes.toStdString();
    const QJsonObject top = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(top.value("projects"), QJsonValue(QJsonArray{}));
    EXPECT_EQ(top.value("version"), QJsonValue(1));
}

ProjectRecord newTally()
{
    // Made through the constructor instead of decoded, so the writing tests that use it do not
    // depend on the reader. Its values are those of minimalRecord with its default arguments.
    return ProjectRecord(QUuid::fromString(kTallyId), "tally", "Counts things.", "Codex", "~/tally",
                         LaunchAction{LaunchKind::command, "~/tally/Start tally.command"}, std::nullopt,
                         std::nullopt, false, kStamp, kStamp);
}

TEST(RegistryCodecWriting, MinimalRecordHasItsKeysSortedOnePerLine)
{
    ProjectRegistry registry;
    registry.projects = {newTally()};
    const QByteArray bytes = RegistryCodec::encode(registry);
    const QString text = QString::fromUtf8(bytes);

    // Each object sorts its own keys: kind and target follow launch, the key that holds them, and
    // name comes after them because it belongs to the record. The top level is sorted too, which
    // puts version behind the whole list of projects.
    EXPECT_EQ(keysInTextOrder(bytes),
              (QStringList{"projects", "createdAt", "id", "isFavorite", "launch", "kind", "target", "name",
                           "projectPath", "source", "summary", "updatedAt", "version"}))
        << text.toStdString();

    // Finds a key with any visible character before it on the same line, as in {"id": or 1,
    // "version":. Spaces and tabs may stand between the two but a line break may not, so an
    // indented key on its own line does not match.
    static const QRegularExpression keyAfterSomething(QStringLiteral(R"re(\S[ \t]*"[^"\n]*"\s*:)re"));
    EXPECT_FALSE(keyAfterSomething.match(text).hasMatch()) << "a member shares its line:\n" << text.toStdString();

    EXPECT_TRUE(text.contains(QStringLiteral("\"~/tally/Start tally.command\""))) << text.toStdString();
    // JSON allows a slash to be written with a backslash before it. The codec must write it bare,
    // so that paths can be read and searched in the file.
    EXPECT_FALSE(text.contains(QStringLiteral("\\/")));
    // Optional fields that are not set are left out, not written as null.
    EXPECT_FALSE(text.contains(QStringLiteral("null")));
    // QUuid's own text form is lower case and in braces by default, so the exact spelling is
    // checked here.
    EXPECT_TRUE(text.contains(QStringLiteral("\"id\": \"") + kTallyId + '"'));
}

TEST(RegistryCodecWriting, FullRecordHasItsKeysSortedAtEveryLevel)
{
    ProjectRegistry registry;
    registry.projects = {decodeOne(fullRecord())};
    const QByteArray bytes = RegistryCodec::encode(registry);
    // The keys of the first entry, which has them all. The second entry follows with its six, so
    // the entries also have to keep their order in the list.
    const QStringList sessionKeys = {"addedAt", "app", "branch", "commit", "cwd", "dirty", "id",
                                     "link", "note", "provider", "sessionID", "summary", "updatedAt"};
    // kind and target occur twice because launch and session each have their own. preferredPort
    // comes before projectPath since "pre" sorts before "pro", and reach comes before reachEdited
    // since the shorter of two equal beginnings goes first.
    QStringList expected = {"projects", "autoAddSessions", "createdAt", "iconPath", "id", "isFavorite",
                            "lastOpenedAt", "launch", "kind", "target", "name", "preferredPort", "projectPath",
                            "reach", "reachEdited", "session", "kind", "provider", "sessionID", "target",
                            "sessions"};
    expected += sessionKeys;
    expected += QStringList{"addedAt", "id", "provider", "sessionID", "summary", "updatedAt"};
    expected += QStringList{"source", "summary", "updatedAt", "version"};
    EXPECT_EQ(keysInTextOrder(bytes), expected) << bytes.toStdString();
}

TEST(RegistryCodecWriting, IntegersKeepTheirDigits)
{
    ProjectRegistry registry;
    registry.version = 7;
    ProjectRecord record = newTally();
    record.preferredPort = 3000;
    registry.projects = {record};
    const QString text = QString::fromUtf8(RegistryCodec::encode(registry));
    // The pattern wants a comma, a brace or a line end after the digit, so 70 and 7.0 do not pass
    // for 7.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"("version":\s*7\s*[,}\n])")).match(text).hasMatch())
        << text.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"("preferredPort":\s*3000\s*[,}\n])")).match(text).hasMatch())
        << text.toStdString();
    // Searches the whole text, so the record must not hold ".0" elsewhere. kStamp ends in .589Z
    // and is fine; a stamp ending in .000Z would make this fail for no fault of the number.
    EXPECT_FALSE(text.contains(QStringLiteral(".0"))) << text.toStdString();

    // Past 2^53 a double would round: 9007199254740993 must come back whole.
    const QByteArray big = R"({"version": 9007199254740993, "projects": [)" +
                           QJsonDocument(minimalRecord()).toJson().replace(
                               "\"name\"", "\"preferredPort\": 9007199254740995, \"name\"") +
                           "]}";
    // Doubles of this size are two apart: 9007199254740993 would become ...992 and
    // 9007199254740995 would become ...996. One value would round down and the other up, so a
    // detour through a double shows in either key.
    const ProjectRegistry read = decodeOrFail(big);
    EXPECT_EQ(read.version, 9007199254740993LL);
    ASSERT_EQ(read.projects.size(), 1);
    EXPECT_EQ(read.projects.first().preferredPort, 9007199254740995LL);
    const QString again = QString::fromUtf8(RegistryCodec::encode(read));
    EXPECT_TRUE(again.contains(QStringLiteral("9007199254740993"))) << again.toStdString();
    EXPECT_TRUE(again.contains(QStringLiteral("9007199254740995"))) << again.toStdString();

    // JSON has one kind of number: a whole value written with a fraction or
    // an exponent is still an integer, and goes back in plain digits.
    const QByteArray spelled = R"({"version": 2.0, "projects": [)" +
                               QJsonDocument(minimalRecord()).toJson().replace(
                                   "\"name\"", "\"preferredPort\": 3e3, \"name\"") +
                               "]}";
    // version is spelled 2.0 and preferredPort 3e3, which must read as 2 and 3000. The line is
    // drawn at whole values: 3000.5 is a malformed port in lenientCases.
    const ProjectRegistry plain = decodeOrFail(spelled);
    EXPECT_EQ(plain.version, 2);
    ASSERT_EQ(plain.projects.size(), 1);
    EXPECT_EQ(plain.projects.first().preferredPort, 3000);
    // The port went into its field and was not kept as text as well; kept text would be written
    // back in its old spelling, 3e3.
    EXPECT_TRUE(plain.projects.first().unreadJson.isEmpty());
    const QString digits = QString::fromUtf8(RegistryCodec::encode(plain));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"("preferredPort":\s*3000\s*[,}\n])")).match(digits).hasMatch())
        << digits.toStdString();
}

TEST(RegistryCodecWriting, EmptyButPresentListsAreWrittenAsEmptyArrays)
{
    ProjectRecord record = newTally();
    // Set but empty, which is not the same as the unset optional that newTally leaves. The last
    // two checks of this test show that the unset one writes no key.
    record.sessions = QList<SessionEntry>{};
    record.reach = QStringList{};
    const QJsonObject out = writtenRecord(record);
    EXPECT_EQ(out.value("sessions"), QJsonValue(QJsonArray{}));
    EXPECT_EQ(out.value("reach"), QJsonValue(QJsonArray{}));

    // And an empty list stays a list: absent and empty mean different things.
    const ProjectRecord read = decodeOne(out);
    // An absent field would not equal an empty list, so this also proves that the field is there.
    EXPECT_EQ(read.sessions, QList<SessionEntry>{});
    EXPECT_EQ(read.reach, QStringList{});
    EXPECT_FALSE(writtenRecord(newTally()).contains("sessions"));
    EXPECT_FALSE(writtenRecord(newTally()).contains("reach"));
}

// ---------------------------------------------------------------------------
// The file's edge cases.

TEST(RegistryCodecEdges, VersionIsWrittenBackAsRead)
{
    // A version other than 1 is neither refused nor reset: 7 is read, survives a change to a
    // record and is written as 7.
    ProjectRegistry registry = decodeOrFail(documentOf({minimalRecord()}, 7));
    EXPECT_EQ(registry.version, 7);
    registry.projects[0].isFavorite = true;
    EXPECT_EQ(written(registry).value("version"), QJsonValue(7));
}

TEST(RegistryCodecEdges, MissingIsFavoriteIsWrittenAsFalse)
{
    // Without a value, changed removes the key. The save then adds a key that the stored record
    // lacked, so this record does not come back equal to what was read.
    const QJsonObject stored = changed(minimalRecord(), "isFavorite");
    const ProjectRecord record = decodeOne(stored);
    EXPECT_FALSE(record.isFavorite);
    EXPECT_EQ(writtenRecord(record).value("isFavorite"), QJsonValue(false));
}

TEST(RegistryCodecEdges, LowerCaseIdLoadsAndIsWrittenInUpperCase)
{
    // The second spelling mixes upper and lower case. Both parse to the same QUuid, and the text
    // is made anew from it, so the spelling found in the file is not kept.
    for (const QString &spelling : {kTallyId.toLower(), QStringLiteral("3b2f6C1E-8d4a-4C1B-9e7f-2A5D8c3b1F60")}) {
        const ProjectRecord record = decodeOne(minimalRecord("tally", spelling));
        EXPECT_EQ(record.id, QUuid::fromString(kTallyId)) << spelling.toStdString();
        EXPECT_EQ(writtenRecord(record).value("id"), QJsonValue(kTallyId)) << spelling.toStdString();
    }
}

TEST(RegistryCodecEdges, UnknownSessionProviderLoadsWhereTheLegacySessionWouldFail)
{
    QJsonObject entry = sessionEntry("G1");
    // The same provider under "session" refuses the whole file, as a row of unreadableCases shows.
    // An entry's provider is held as text, so a name this code does not know can pass through.
    entry.insert("provider", "gemini");
    QJsonObject stored = minimalRecord();
    stored.insert("sessions", QJsonArray{entry});

    const ProjectRecord record = decodeOne(stored);
    ASSERT_TRUE(record.sessions.has_value());
    ASSERT_EQ(record.sessions->size(), 1);
    EXPECT_EQ(record.sessions->first().provider, QStringLiteral("gemini"));
    // What is shown falls back to a general label, while the stored text "gemini" stays as it is
    // and is written back.
    EXPECT_EQ(record.sessions->first().providerName(), QStringLiteral("AI session"));
    EXPECT_EQ(writtenRecord(record).value("sessions"), QJsonValue(QJsonArray{entry}));
}

TEST(RegistryCodecEdges, TimestampTextsOfAnyFormAreKeptAsTheyStand)
{
    // The times are kept as text and not parsed, so words and a stamp without milliseconds load
    // and come back letter for letter. Code that needs a real time has to be ready for text that
    // is none.
    QJsonObject stored = minimalRecord();
    stored.insert("createdAt", "yesterday");
    stored.insert("updatedAt", "2025-03-14T09:26:53Z");
    stored.insert("lastOpenedAt", "");
    const ProjectRecord record = decodeOne(stored);
    EXPECT_EQ(record.createdAt, QStringLiteral("yesterday"));
    EXPECT_EQ(record.updatedAt, QStringLiteral("2025-03-14T09:26:53Z"));
    EXPECT_EQ(record.lastOpenedAt, QString());
    EXPECT_EQ(writtenRecord(record), stored);
}

TEST(RegistryCodecEdges, UnknownKeyInARecordFailsNothing)
{
    QJsonObject stored = minimalRecord();
    stored.insert("color", "teal");
    const ProjectRecord record = decodeOne(stored);
    EXPECT_EQ(record.name, QStringLiteral("tally"));
    // unreadJson holds the keys that no field took: unknown ones, as here, and malformed lenient
    // ones.
    EXPECT_EQ(record.unreadJson.keys(), QStringList{"color"});
    // The kept value is raw JSON text, so the quotes around teal belong to it and it can be
    // written out again as it is.
    EXPECT_EQ(record.unreadJson.text("color"), QByteArray("\"teal\""));
}

// ---------------------------------------------------------------------------
// What a save must not lose.

TEST(RegistryCodecRoundTrip, UnknownKeyAndMalformedPortSurviveASave)
{
    // The null inside the list must survive. Nulls are dropped for the optional keys the codec
    // knows, not inside a value that belongs to another program.
    const QJsonValue color = QJsonObject{{"r", 0.2}, {"g", 0.6}, {"tags", QJsonArray{"warm", 3, QJsonValue::Null}}};
    const QJsonValue port = "3000";
    QJsonObject stored = minimalRecord();
    stored.insert("color", color);
    stored.insert("preferredPort", port);

    const ProjectRegistry first = decodeOrFail(documentOf({stored}));
    ASSERT_EQ(first.projects.size(), 1);
    EXPECT_FALSE(first.projects.first().preferredPort.has_value());

    // Twice through, as two saves in a row would take it.
    const ProjectRegistry second = decodeOrFail(RegistryCodec::encode(first));
    const QJsonObject out = written(second).value("projects").toArray().at(0).toObject();
    EXPECT_EQ(out.value("color"), color);
    EXPECT_EQ(out.value("preferredPort"), port);
    EXPECT_EQ(out, stored);
}

TEST(RegistryCodecRoundTrip, BadSessionEntryKeepsTheHistoryAcrossAnUnrelatedChange)
{
    QJsonObject bad = sessionEntry("B2");
    bad.remove("summary");
    QJsonObject good = sessionEntry("A1");
    // An unknown key inside the sound entry. The list is unread because of its neighbour, so this
    // key comes back only if the list is kept whole.
    good.insert("model", "opus");
    const QJsonArray sessions{good, bad};
    QJsonObject stored = minimalRecord();
    stored.insert("sessions", sessions);

    ProjectRegistry registry = decodeOrFail(documentOf({stored, minimalRecord("fine", kOtherId)}));
    ASSERT_EQ(registry.projects.size(), 2);
    EXPECT_FALSE(registry.projects[0].sessions.has_value());
    // Marking a favourite touches the very record whose sessions could not be read. The save must
    // neither drop that list nor write an empty one in its place.
    registry.projects[0].isFavorite = true;
    registry.projects[1].isFavorite = true;

    const QJsonArray projects = written(registry).value("projects").toArray();
    EXPECT_EQ(projects.at(0).toObject().value("sessions"), QJsonValue(sessions));
    EXPECT_EQ(projects.at(0).toObject().value("isFavorite"), QJsonValue(true));
}

TEST(RegistryCodecRoundTrip, AGivenValueReplacesTheUnreadOne)
{
    // All four lenient keys are malformed, so the record starts with none of these fields set and
    // with kept text for each of them.
    QJsonObject stored = minimalRecord();
    stored.insert("preferredPort", "3000");
    stored.insert("sessions", QJsonArray{changed(sessionEntry("B2"), "summary")});
    stored.insert("reach", "api-key");
    stored.insert("reachEdited", "yes");
    ProjectRecord record = decodeOne(stored);

    record.preferredPort = 4000;
    SessionEntry entry;
    entry.id = QStringLiteral("N1");
    entry.provider = QStringLiteral("claude");
    entry.addedAt = entry.updatedAt = kStamp;
    entry.summary = QStringLiteral("New session.");
    record.sessions = QList<SessionEntry>{entry};
    // Sets two fields at once: the reach list now holds "api-key" and reachEdited is true, as the
    // last two checks show.
    record.setReach(SharedReach::apiKey, true);

    // A field that has a value wins over the kept text for the same key. The old "3000" and the
    // spoiled list must not come back over what the user has since set.
    const QJsonObject out = writtenRecord(record);
    EXPECT_EQ(out.value("preferredPort"), QJsonValue(4000));
    EXPECT_EQ(out.value("sessions"), QJsonValue(QJsonArray{RegistryCodec::encodeSession(entry)}));
    EXPECT_EQ(out.value("reach"), QJsonValue(QJsonArray{"api-key"}));
    EXPECT_EQ(out.value("reachEdited"), QJsonValue(true));
}

TEST(RegistryCodecRoundTrip, UnknownKeysOfNestedObjectsAndOfTheDocumentSurvive)
{
    // Unknown keys are placed at four levels: in a session entry, in launch, in the legacy session
    // and in the document itself. Each object has to carry its own, since the record's unreadJson
    // covers the record's keys alone.
    QJsonObject entry = sessionEntry("A1");
    entry.insert("model", "opus");
    entry.insert("tokens", QJsonObject{{"in", 1200}, {"out", 300}});
    QJsonObject stored = minimalRecord();
    stored.insert("sessions", QJsonArray{entry});
    stored.insert("launch", QJsonObject{{"kind", "command"}, {"target", "/x/Start x.command"}, {"args", "--quiet"}});
    stored.insert("session", QJsonObject{{"provider", "claude"}, {"sessionID", "A1"}, {"kind", "url"},
                                         {"target", "https://claude.ai/chat/1"}, {"title", "First chat"}});
    QJsonObject top{{"version", 1}, {"projects", QJsonArray{stored}}, {"writtenBy", "imlet-cli 0.4"}};

    const ProjectRegistry registry = decodeOrFail(QJsonDocument(top).toJson());
    ASSERT_EQ(registry.projects.size(), 1);
    ASSERT_TRUE(registry.projects.first().sessions.has_value());
    EXPECT_EQ(registry.projects.first().sessions->first().summary, QStringLiteral("Made the counter."));
    // The whole document is compared, so an unknown key that was lost, or written back at the
    // wrong level, shows up.
    EXPECT_EQ(written(registry), top);
}

// Another program's values go back as it wrote them, and a second save
// changes not a byte of what the first wrote.
TEST(RegistryCodecRoundTrip, KeptTextIsWrittenAsReadAndThenStaysPut)
{
    // Written as raw text because building it through QJsonDocument would lose the spellings under
    // test. 1e400 is beyond the largest double, about 1.8e308, and 12345678901234567890 is beyond
    // the largest signed 64-bit number, about 9.22e18. The port 3000.50 has a fraction and the
    // reach list holds a number, so both are malformed lenient values that are kept as text.
    const QByteArray stored = R"({"version": 1, "written": {"by": "imlet-cli", "at": 1.0}, "projects": [
        {"id": "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60", "name": "tally", "summary": "", "source": "Codex",
         "projectPath": "~/tally", "launch": {"kind": "none", "target": "", "weight": -0.0},
         "session": {"provider": "codex", "sessionID": "A1", "kind": "url", "target": "codex://threads/A1",
                     "tokens": 12345678901234567890},
         "createdAt": "2025-03-14T09:26:53.589Z", "updatedAt": "2025-03-14T09:26:53.589Z",
         "sessions": [{"id": "S1", "provider": "claude", "addedAt": "a", "updatedAt": "b", "summary": "",
                       "cost": 1e400, "title": "caf\u00e9"}],
         "preferredPort": 3000.50, "reach": ["api-key", 1E2]}]})";
    const QByteArray first = RegistryCodec::encode(decodeOrFail(stored));
    // Each piece is looked for with its key, one space after the colon and the value exactly as
    // stored, down to the capital E in 1E2 and the escape in the title.
    for (const QByteArray kept : {R"("written": {"by": "imlet-cli", "at": 1.0})", R"("weight": -0.0)",
                                  R"("tokens": 12345678901234567890)", R"("cost": 1e400)",
                                  R"("title": "caf\u00e9")", R"("preferredPort": 3000.50)",
                                  R"("reach": ["api-key", 1E2])"})
        EXPECT_TRUE(first.contains(kept)) << kept.toStdString() << " is not in\n" << first.toStdString();
    // The first save may move keys and lay the file out anew. From then on, reading and writing
    // must give the same bytes, so repeated saves with no change leave the file alone.
    EXPECT_EQ(RegistryCodec::encode(decodeOrFail(first)), first);
}

} // namespace
