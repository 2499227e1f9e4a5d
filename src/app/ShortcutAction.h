#pragma once

#include "ShortcutCombo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The commands whose shortcut the user may change or clear, in the order
// they are listed everywhere.
enum class ShortcutAction {
    quickOpen,
    showImlets,
    showGallery,
    previousTab,
    nextTab,
    stop,
    restart,
    edit,
    openInEditor,
    openInTerminal,
    showInFinder,
    continueSession,
    addFromFolder,
};

namespace ShortcutActions {

const QList<ShortcutAction> &allCases();
// The name an action is stored and known by.
QString rawValue(ShortcutAction action);
std::optional<ShortcutAction> fromRawValue(const QString &raw);
QString title(ShortcutAction action);
QString group(ShortcutAction action);
KeyCombo defaultCombo(ShortcutAction action);
// The groups of the customisable commands, in their order; the lists add
// "Quick Open" after them, which holds fixed shortcuts only.
const QStringList &groupOrder();
// Every group a shortcut list shows, in order.
const QStringList &listedGroups();

} // namespace ShortcutActions

// A shortcut that is shown for reference and never changes.
struct FixedShortcut
{
    QString title;
    QString keys;
    QString group;

    // In the order they follow the customisable commands of their group.
    static const QList<FixedShortcut> &all();
    // Listed first in "General", before everything else.
    static const FixedShortcut &newImlet();
};
