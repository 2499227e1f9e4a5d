/*
 * Converts a key combination between a key event, the stored JSON, the text shown to the user and
 * Qt's key sequence. A recorded event goes through keyText, which reduces it to the lower-case,
 * unshifted spelling that equality, the hash and the reserved list compare. Reading JSON checks
 * types but does not normalise the key text.
 */
#include "ShortcutCombo.h"

#include <QHash>
#include <QJsonValue>
#include <QKeyEvent>

namespace {

KeyCombo ctrl(const QString &key, bool shift = false)
{
    return KeyCombo{key, true, shift, false, false};
}

// With Shift held the key reports the symbol it gives shifted; the stored key
// is the one printed unshifted beside it. Qt does not say which key was
// pressed apart from what it gives, so this is the common US layout's pairing.
QString unshifted(const QString &symbol)
{
    static const QHash<QString, QString> pairs = {
        {"~", "`"}, {"!", "1"}, {"@", "2"}, {"#", "3"}, {"$", "4"}, {"%", "5"}, {"^", "6"},
        {"&", "7"}, {"*", "8"}, {"(", "9"}, {")", "0"}, {"_", "-"}, {"+", "="}, {"{", "["},
        {"}", "]"}, {"|", "\\"}, {":", ";"}, {"\"", "'"}, {"<", ","}, {">", "."}, {"?", "/"},
    };
    return pairs.value(symbol, symbol);
}

QString keyName(const QString &key)
{
    static const QHash<QString, QString> names = {
        {"return", "Enter"}, {"delete", "Backspace"}, {" ", "Space"}, {"escape", "Esc"}, {"tab", "Tab"},
        {"up", "Up"},        {"down", "Down"},        {"left", "Left"}, {"right", "Right"},
    };
    if (const auto found = names.constFind(key); found != names.cend())
        return found.value();
    // Keys without a name of their own are shown in upper case: "k" gives "K", while "[" stays as
    // it is.
    return key.toUpper();
}

} // namespace

QString KeyCombo::displayText() const
{
    QStringList parts;
    if (control)
        parts << QStringLiteral("Super");
    if (command)
        parts << QStringLiteral("Ctrl");
    if (option)
        parts << QStringLiteral("Alt");
    if (shift)
        parts << QStringLiteral("Shift");
    if (!key.isEmpty())
        parts << keyName(key);
    return parts.join(QLatin1Char('+'));
}

Qt::KeyboardModifiers KeyCombo::eventModifiers() const
{
    Qt::KeyboardModifiers modifiers;
    // The names cross over here: command sets Qt's Control and control sets Meta. Going by the
    // names alone would swap Ctrl and Super.
    modifiers.setFlag(Qt::ControlModifier, command);
    modifiers.setFlag(Qt::ShiftModifier, shift);
    modifiers.setFlag(Qt::AltModifier, option);
    modifiers.setFlag(Qt::MetaModifier, control);
    return modifiers;
}

std::optional<QKeySequence> KeyCombo::keyboardShortcut() const
{
    int qtKey = 0;
    if (key == QLatin1String("delete")) {
        qtKey = Qt::Key_Backspace;
    } else if (key == QLatin1String("return")) {
        qtKey = Qt::Key_Return;
    } else {
        // Counted in code points, not UTF-16 units, so a character stored as a surrogate pair
        // still counts as one. An empty key gives none and "escape" gives six; both yield nothing.
        const QList<uint> points = key.toUcs4();
        if (points.size() != 1)
            return std::nullopt;
        // Qt names a character key by its upper-case form.
        qtKey = int(QChar::toUpper(char32_t(points.first())));
    }
    return QKeySequence(QKeyCombination(eventModifiers(), Qt::Key(qtKey)));
}

bool KeyCombo::isUnrecordableKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return true;
    default:
        // Relies on Qt numbering F1 to F12 consecutively. F13 and up pass here, but keyText gives
        // no text for them.
        return qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12;
    }
}

bool KeyCombo::isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

QString KeyCombo::keyText(const QKeyEvent &event)
{
    const int qtKey = event.key();
    // Enter and Backspace have codes above the limit tested below, so they must be named before it
    // discards them. The keypad's Enter counts as Return.
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
        return QStringLiteral("return");
    if (qtKey == Qt::Key_Backspace)
        return QStringLiteral("delete");
    // Below this Qt's key codes are characters; above it they name keys that
    // give none (Home, Insert, media keys).
    if (qtKey <= 0 || qtKey >= Qt::Key_Escape)
        return {};
    const char32_t point = char32_t(qtKey);
    QString text = QString::fromUcs4(&point, 1).toLower();
    // Shift+1 arrives as "!" and becomes "1"; Shift+E is already "e" and has no pair, so it stays.
    // Without Shift the symbol is kept, for layouts that give it directly.
    if (event.modifiers() & Qt::ShiftModifier)
        text = unshifted(text);
    return text;
}

std::optional<KeyCombo> KeyCombo::fromKeyEvent(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Shift and Alt are recorded but do not suffice: Alt+K forms nothing, Ctrl+Alt+K does.
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return std::nullopt;
    if (isUnrecordableKey(event.key()))
        return std::nullopt;
    const QString key = keyText(event);
    if (key.isEmpty())
        return std::nullopt;
    return KeyCombo{key, modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier),
                    modifiers.testFlag(Qt::AltModifier), modifiers.testFlag(Qt::MetaModifier)};
}

const QList<KeyCombo> &KeyCombo::reserved()
{
    // Entries must use the spelling keyText produces, such as "z" with the shift flag and not "Z",
    // or a recorded combination will not match them.
    static const QList<KeyCombo> combos = {
        ctrl("q"), ctrl("w"), ctrl("h"), ctrl("m"), ctrl(","), ctrl(" "), ctrl("n"), ctrl("f"),
        ctrl("/"), ctrl("c"), ctrl("v"), ctrl("x"), ctrl("z"), ctrl("a"), ctrl("z", true), ctrl("3", true),
        ctrl("4", true), ctrl("5", true), ctrl("delete"), ctrl("`"),
        KeyCombo{" ", false, false, false, true}, // Super+Space
        KeyCombo{" ", true, false, true, false},  // Ctrl+Alt+Space
    };
    return combos;
}

bool KeyCombo::isReserved() const
{
    // Equality covers the key and all four flags, so Ctrl+Q is reserved while Ctrl+Shift+Q is not.
    return reserved().contains(*this);
}

QJsonObject KeyCombo::toJson() const
{
    return QJsonObject{{"key", key}, {"command", command}, {"shift", shift}, {"option", option}, {"control", control}};
}

std::optional<KeyCombo> KeyCombo::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue key = object.value("key");
    // An empty text passes, as it is the stored form of "no shortcut".
    if (!key.isString())
        return std::nullopt;
    KeyCombo combo{key.toString()};
    // Pairs each stored name with the member of combo it fills, so the loop below writes straight
    // into the result.
    const std::pair<const char *, bool *> flags[] = {
        {"command", &combo.command}, {"shift", &combo.shift}, {"option", &combo.option}, {"control", &combo.control}};
    for (const auto &[name, flag] : flags) {
        const QJsonValue each = object.value(QLatin1String(name));
        // A missing flag reads as undefined and fails this test too, so it rejects the whole value
        // and is not taken as false.
        if (!each.isBool())
            return std::nullopt;
        *flag = each.toBool();
    }
    return combo;
}

size_t qHash(const KeyCombo &combo, size_t seed) noexcept
{
    // Uses the same five fields as equality. Equal combinations must hash alike, so a field left
    // out of equality must stay out of here.
    return qHashMulti(seed, combo.key, combo.command, combo.shift, combo.option, combo.control);
}
