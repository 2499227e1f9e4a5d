#pragma once

#include <QList>
#include <QString>

#include <optional>

// How far a person may use one of the user's imlets. Stored and sent as its
// raw text.
enum class SharePermission {
    open,
    openAndStart,
};

namespace SharePermissions {

// Every level, in the order pickers show them.
QList<SharePermission> all();
QString rawValue(SharePermission permission);
// Exactly the two raw texts read; anything else, letter case included, is no
// level.
std::optional<SharePermission> fromRawValue(const QString &text);
QString title(SharePermission permission);

}
