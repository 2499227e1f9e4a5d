/*
 * Decides which menu entries an imlet offers at the moment and carries out the one chosen. The
 * record and the live address of its run determine the entries, which go to QML as maps; the
 * chosen entry comes back as its key. perform builds the list afresh and acts only on a key it
 * still finds there, so items is the one place that says what is allowed.
 */
#include "ImletMenu.h"

#include "Clipboard.h"
#include "ContentViewState.h"
#include "ManagedRun.h"
#include "RegistryStore.h"
#include "UuidText.h"

#include <QVariantMap>

namespace ImletMenu {

QVariantMap Item::toVariant() const
{
    return {
        {QStringLiteral("key"), key},
        {QStringLiteral("title"), title},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("destructive"), destructive},
        {QStringLiteral("separator"), isSeparator()},
    };
}

std::optional<QUrl> liveAddress(const ProjectRecord &record, const RegistryStore &store)
{
    const ManagedRun *run = store.run(record.id);
    // A run the store still holds but no longer counts as running gives no address, so an ended
    // imlet loses its Copy Address entry.
    if (!run || !store.isRunning(record.id))
        return std::nullopt;
    return run->detectedURL();
}

// Each entry depends on the record alone, except Copy Address, which needs `address`. A link with
// a launch kind, no folder and no address gets Edit Imlet, Add to App Menu, Copy Link and Add to
// Favorites or its opposite.
QList<Item> items(const ProjectRecord &record, const std::optional<QUrl> &address)
{
    const bool hasFolder = !record.projectPath.isEmpty();
    const bool isLink = record.category() == ImletCategory::link;
    QList<Item> menu;
    menu << Item{QString(edit), QStringLiteral("Edit Imlet")};
    if (hasFolder) {
        menu << Item{QString(openInEditor), QStringLiteral("Open in Editor")};
        menu << Item{QString(openInTerminal), QStringLiteral("Open in Terminal")};
    }
    if (record.launch.kind != LaunchKind::none)
        menu << Item{QString(addToAppMenu), QStringLiteral("Add to App Menu\u2026")};
    if (!isLink)
        menu << Item{QString(showInFiles), QStringLiteral("Show in Files")};
    menu << Item{};
    if (address)
        menu << Item{QString(copyAddress), QStringLiteral("Copy Address")};
    if (hasFolder)
        menu << Item{QString(copyPath), QStringLiteral("Copy Path")};
    if (isLink)
        menu << Item{QString(copyLink), QStringLiteral("Copy Link")};
    menu << Item{};
    menu << Item{QString(favorite),
                 record.isFavorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites")};
    return menu;
}

QList<Item> items(const ProjectRecord &record, const RegistryStore &store)
{
    return items(record, liveAddress(record, store));
}

QVariantList itemsForQml(const ProjectRecord &record, const RegistryStore &store)
{
    QVariantList list;
    for (const Item &item : items(record, store))
        list << item.toVariant();
    return list;
}

bool perform(const QString &key, const ProjectRecord &record, RegistryStore &store, ContentViewState &window)
{
    // The menu may have been opened before the imlet changed (its run ended,
    // another program cleared its folder); only what it holds now is done.
    const std::optional<QUrl> address = liveAddress(record, store);
    // The check uses the same `address` as the copy further down: copyAddress is held only when it
    // has a value, which is what allows dereferencing it there.
    bool held = false;
    for (const Item &item : items(record, address))
        held = held || (!item.isSeparator() && item.key == key);
    if (!held)
        return false;

    // Every key that items can add needs a branch here; one without would do nothing and still
    // return true.
    if (key == edit)
        window.edit(uuidText(record.id));
    else if (key == openInEditor)
        store.openInEditor(record);
    else if (key == openInTerminal)
        store.openInTerminal(record);
    else if (key == addToAppMenu)
        store.addToDock(record, true);
    else if (key == showInFiles)
        store.revealInFinder(record);
    else if (key == copyAddress)
        Clipboard::shared().setPlainText(address->toString());
    else if (key == copyPath)
        Clipboard::shared().setPlainText(record.projectPath);
    else if (key == copyLink)
        Clipboard::shared().setPlainText(record.launch.target);
    else if (key == favorite)
        store.toggleFavorite(record);
    // True means the key was held and passed on, not that the action succeeded: no result of the
    // store's calls is looked at.
    return true;
}

} // namespace ImletMenu
