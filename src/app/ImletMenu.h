#pragma once

#include "ProjectRecord.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <optional>

class ContentViewState;
class RegistryStore;

// The context menu of an imlet's row in the sidebar: which items it holds
// for the imlet as it stands, and what each one does. Items that do not
// apply are left out, never shown disabled; the views only draw the list.
namespace ImletMenu {

// One entry: an item with a key and a title, or a separator (no key).
struct Item {
    QString key;
    QString title;
    bool enabled = true;
    bool destructive = false;

    bool isSeparator() const { return key.isEmpty(); }
    // {key, title, enabled, destructive, separator}, as the views read it.
    QVariantMap toVariant() const;
    bool operator==(const Item &) const = default;
};

inline constexpr QLatin1StringView edit{"edit"};
inline constexpr QLatin1StringView openInEditor{"openInEditor"};
inline constexpr QLatin1StringView openInTerminal{"openInTerminal"};
inline constexpr QLatin1StringView addToAppMenu{"addToAppMenu"};
inline constexpr QLatin1StringView showInFiles{"showInFiles"};
inline constexpr QLatin1StringView copyAddress{"copyAddress"};
inline constexpr QLatin1StringView copyPath{"copyPath"};
inline constexpr QLatin1StringView copyLink{"copyLink"};
inline constexpr QLatin1StringView favorite{"favorite"};

// The address "Copy Address" copies: the one the imlet's run found, while
// that run is running; none otherwise, even when an ended run still holds
// one.
std::optional<QUrl> liveAddress(const ProjectRecord &record, const RegistryStore &store);

// The menu of `record`, in order, both separators always there.
QList<Item> items(const ProjectRecord &record, const std::optional<QUrl> &liveAddress);
QList<Item> items(const ProjectRecord &record, const RegistryStore &store);
QVariantList itemsForQml(const ProjectRecord &record, const RegistryStore &store);

// Carries out the item `key` of the record's menu as it stands now; false,
// with nothing done, for a key the menu does not hold at this moment.
bool perform(const QString &key, const ProjectRecord &record, RegistryStore &store, ContentViewState &window);

} // namespace ImletMenu
