/*
 * Checks, with one table, which key presses KeyCombo::fromKeyEvent() turns into a combination and
 * which it refuses. A row names a Qt key and its modifiers, the loop builds the event from them,
 * and the result is compared with the expected combination or with none.
 */
#include "ShortcutCombo.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// The combination a key press forms, as the keyboard reports it: Qt gives
// the shifted symbol with Shift held, and keys that give no character.
TEST(KeyComboFromEvent, FormsACombinationOrNone)
{
    struct Row
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        // Empty means no combination. In the values below the key text comes first, then Ctrl,
        // then Shift; Super is the fifth.
        std::optional<KeyCombo> expected;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // With Shift held, a symbol is led back to the key it sits on: a brace becomes "[" and keeps
    // its Shift mark. A colon without Shift has nothing to undo and stays ":".
    const Row rows[] = {
        {"a letter with Ctrl", Qt::Key_K, ctrl, KeyCombo{"k", true}},
        {"Shift keeps the letter lower-case", Qt::Key_K, ctrlShift, KeyCombo{"k", true, true}},
        {"Alt and Shift alone form none", Qt::Key_K, Qt::AltModifier | Qt::ShiftModifier, std::nullopt},
        {"no modifier forms none", Qt::Key_K, Qt::NoModifier, std::nullopt},
        {"Super counts like Ctrl", Qt::Key_K, Qt::MetaModifier, KeyCombo{"k", false, false, false, true}},
        {"Ctrl+Shift+[ arrives as a brace", Qt::Key_BraceLeft, ctrlShift, KeyCombo{"[", true, true}},
        {"Ctrl+Shift+] arrives as a brace", Qt::Key_BraceRight, ctrlShift, KeyCombo{"]", true, true}},
        {"Ctrl+Shift+3 arrives as a hash", Qt::Key_NumberSign, ctrlShift, KeyCombo{"3", true, true}},
        {"Ctrl+Shift+/ arrives as a question mark", Qt::Key_Question, ctrlShift, KeyCombo{"/", true, true}},
        {"a symbol without Shift stays itself", Qt::Key_Colon, ctrl, KeyCombo{":", true}},
        {"Enter is return", Qt::Key_Return, ctrl, KeyCombo{"return", true}},
        {"keypad Enter is return", Qt::Key_Enter, ctrl | Qt::KeypadModifier, KeyCombo{"return", true}},
        {"Backspace is delete", Qt::Key_Backspace, ctrl, KeyCombo{"delete", true}},
        {"Space is a space", Qt::Key_Space, ctrl, KeyCombo{" ", true}},
        {"an arrow forms none", Qt::Key_Left, ctrl, std::nullopt},
        {"Tab forms none", Qt::Key_Tab, ctrl, std::nullopt},
        {"Shift+Tab arrives as Backtab and forms none", Qt::Key_Backtab, ctrlShift, std::nullopt},
        {"Esc forms none", Qt::Key_Escape, ctrl, std::nullopt},
        {"F5 forms none", Qt::Key_F5, ctrl, std::nullopt},
        {"a key without a character forms none", Qt::Key_Home, ctrl, std::nullopt},
        {"a modifier alone forms none", Qt::Key_Control, ctrl, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The event carries no text, so the key code and the modifiers are all there is to work
        // from.
        const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers);
        const std::optional<KeyCombo> combo = KeyCombo::fromKeyEvent(event);
        // Two empty values count as equal, so refused keys pass through the same check.
        EXPECT_EQ(combo, row.expected) << (combo ? combo->displayText().toStdString() : "none");
    }
}

} // namespace
