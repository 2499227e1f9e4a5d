/*
 * Turns the list of script-capable terminals into menu items, marking the current one by id.
 */
#include "SessionTerminalMenu.h"

namespace SessionTerminalMenu {

QList<Item> items(const std::optional<ExternalApps::App> &current)
{
    return items(current, ExternalApps::scriptTerminals());
}

QList<Item> items(const std::optional<ExternalApps::App> &current, const QList<ExternalApps::App> &scriptTerminals)
{
    QList<Item> menu;
    if (scriptTerminals.size() < 2)
        return menu;
    // Without a current terminal, no item is checked.
    for (const ExternalApps::App &each : scriptTerminals)
        menu << Item{each, current && current->id == each.id};
    return menu;
}

} // namespace SessionTerminalMenu
