#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>

class QJsonValue;
class QKeyEvent;

// A key combination as the user records it: the key without modifiers and
// four modifier flags. The flags keep the names of the stored form, and map
// onto this computer's keys: `command` is Ctrl, `option` is Alt, `control`
// is Super, `shift` is Shift.
//
// `key` is one lower-case character as the key gives it unshifted ("k", "[",
// " "), or "return" or "delete" (Backspace). An empty key only occurs in a
// stored override, where it means "no shortcut". The fixed shortcuts also use
// the key words "escape", "up", "down", "left", "right" and "tab" for display.
struct KeyCombo
{
    QString key;
    bool command = false;
    bool shift = false;
    bool option = false;
    bool control = false;

    bool operator==(const KeyCombo &other) const = default;

    bool isEmpty() const { return key.isEmpty(); }

    // The one way a combination is written for the user: "Ctrl+Shift+E",
    // "Ctrl+Space", "Ctrl+Backspace", "Enter". Modifiers come in the order
    // Super, Ctrl, Alt, Shift.
    QString displayText() const;

    // What a menu item or a shortcut carries; nothing for a key that is empty
    // or longer than one character.
    std::optional<QKeySequence> keyboardShortcut() const;
    Qt::KeyboardModifiers eventModifiers() const;

    // The combination a key press forms, or nothing: without Ctrl or Super,
    // for a key that never forms one (arrows, Tab, Esc, F1 to F12), and for a
    // key that gives no character.
    static std::optional<KeyCombo> fromKeyEvent(const QKeyEvent &event);

    // The standard combinations of the desktop, which are never taken.
    static const QList<KeyCombo> &reserved();
    bool isReserved() const;

    // Keys that never form a combination whatever the modifiers.
    static bool isUnrecordableKey(int qtKey);
    // Keys that only change others; pressing one alone forms nothing yet.
    static bool isModifierKey(int qtKey);

    // The key text of a key press: what the key gives without Shift, lower
    // case; "return" and "delete" for Enter and Backspace; empty when the key
    // gives no character.
    static QString keyText(const QKeyEvent &event);

    // The stored form: {"key", "command", "shift", "option", "control"}.
    // Reading needs all five with their types; anything else is no
    // combination.
    QJsonObject toJson() const;
    static std::optional<KeyCombo> fromJson(const QJsonValue &value);
};

size_t qHash(const KeyCombo &combo, size_t seed = 0) noexcept;
