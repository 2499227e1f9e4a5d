/*
 * Holds one table from which the actions' stored names, titles, groups and default combinations
 * are read, and beside it the fixed shortcuts shown for reference. Lookups by action index the
 * table, the lookup by stored name scans it, and allCases takes over its order. The lists are
 * function-local statics, built on first use and returned by reference.
 */
#include "ShortcutAction.h"

namespace {

struct ActionRow
{
    ShortcutAction action;
    const char *raw;
    const char *title;
    const char *group;
    KeyCombo combo;
};

KeyCombo ctrl(const char *key)
{
    // The flags are positional, in the order command, shift, option, control, so the first one is
    // Ctrl.
    return KeyCombo{QString::fromLatin1(key), true, false, false, false};
}

KeyCombo ctrlShift(const char *key)
{
    return KeyCombo{QString::fromLatin1(key), true, true, false, false};
}

const QList<ActionRow> &rows()
{
    // The rows must stand in the order of the enum, because row() uses the action's value as the
    // index: stop has the value 5 and so is the sixth row. A row added or moved here without the
    // same change in the enum would give actions each other's names and keys.
    static const QList<ActionRow> table = {
        {ShortcutAction::quickOpen, "quickOpen", "Quick Open", "General", ctrl("k")},
        {ShortcutAction::showImlets, "showImlets", "Show Imlets", "View", ctrl("1")},
        {ShortcutAction::showGallery, "showGallery", "Show Gallery", "View", ctrl("2")},
        {ShortcutAction::previousTab, "previousTab", "Previous Tab", "View", ctrlShift("[")},
        {ShortcutAction::nextTab, "nextTab", "Next Tab", "View", ctrlShift("]")},
        {ShortcutAction::stop, "stop", "Stop", "Imlets", ctrl(".")},
        {ShortcutAction::restart, "restart", "Restart", "Imlets", ctrl("r")},
        {ShortcutAction::edit, "edit", "Edit Imlet", "Imlets", ctrl("i")},
        {ShortcutAction::openInEditor, "openInEditor", "Open in Editor", "Imlets", ctrlShift("e")},
        {ShortcutAction::openInTerminal, "openInTerminal", "Open in Terminal", "Imlets", ctrlShift("t")},
        {ShortcutAction::showInFinder, "showInFinder", "Show in Files", "Imlets", ctrlShift("r")},
        {ShortcutAction::continueSession, "continueSession", "Continue Latest Session", "Sessions", ctrlShift("c")},
        {ShortcutAction::addFromFolder, "addFromFolder", "Add from Folder\u2026", "General", ctrlShift("n")},
    };
    return table;
}

const ActionRow &row(ShortcutAction action)
{
    return rows()[int(action)];
}

QString keysOf(std::initializer_list<KeyCombo> combos)
{
    QStringList texts;
    // Alternatives are parted by a space, so the up and down keys read "Up Down".
    for (const KeyCombo &combo : combos)
        texts << combo.displayText();
    return texts.join(QLatin1Char(' '));
}

} // namespace

namespace ShortcutActions {

const QList<ShortcutAction> &allCases()
{
    static const QList<ShortcutAction> cases = [] {
        QList<ShortcutAction> result;
        for (const ActionRow &each : rows())
            result << each.action;
        return result;
    }();
    return cases;
}

QString rawValue(ShortcutAction action)
{
    return QString::fromLatin1(row(action).raw);
}

std::optional<ShortcutAction> fromRawValue(const QString &raw)
{
    // The match is exact, including case; an unknown name gives nothing.
    for (const ActionRow &each : rows()) {
        if (raw == QLatin1String(each.raw))
            return each.action;
    }
    return std::nullopt;
}

QString title(ShortcutAction action)
{
    // Titles may hold characters beyond Latin-1, such as the ellipsis of "Add from Folder…", hence
    // UTF-8 here.
    return QString::fromUtf8(row(action).title);
}

QString group(ShortcutAction action)
{
    return QString::fromLatin1(row(action).group);
}

KeyCombo defaultCombo(ShortcutAction action)
{
    return row(action).combo;
}

const QStringList &groupOrder()
{
    static const QStringList order{"General", "View", "Imlets", "Sessions"};
    return order;
}

const QStringList &listedGroups()
{
    // Built from groupOrder, so a group added there shows up here too, ahead of "Quick Open".
    static const QStringList groups = groupOrder() + QStringList{"Quick Open"};
    return groups;
}

} // namespace ShortcutActions

const QList<FixedShortcut> &FixedShortcut::all()
{
    // Written through the one display function, so these read like every
    // other combination.
    static const QList<FixedShortcut> fixed = {
        {"Paste a Link or File", keysOf({ctrl("v")}), "General"},
        {"Find", keysOf({ctrl("f")}), "General"},
        {"Settings\u2026", keysOf({ctrl(",")}), "General"},
        {"Keyboard Shortcuts", keysOf({ctrl("/")}), "General"},
        {"Move Selection", keysOf({KeyCombo{"up"}, KeyCombo{"down"}}), "Imlets"},
        {"Start or Open", keysOf({KeyCombo{"return"}}), "Imlets"},
        {"Remove Imlet\u2026", keysOf({ctrl("delete")}), "Imlets"},
        {"Show Its Page", keysOf({ctrl("return")}), "Quick Open"},
        {"Close", keysOf({KeyCombo{"escape"}}), "Quick Open"},
    };
    return fixed;
}

const FixedShortcut &FixedShortcut::newImlet()
{
    // Not part of all(), so a list that walks only all() leaves it out.
    static const FixedShortcut newImlet{"New Imlet", keysOf({ctrl("n")}), "General"};
    return newImlet;
}
