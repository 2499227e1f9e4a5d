#pragma once

#include "ProjectRecord.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The order the sidebar lists the user's own imlets in; the setting
// "sidebarSort" keeps the raw value.
enum class SidebarSort {
    name,
    updated,
    lastOpened,
};

namespace SidebarSorts {

inline constexpr QLatin1StringView defaultsKey{"sidebarSort"};

const QList<SidebarSort> &allCases();
QString rawValue(SidebarSort sort);
// Exactly the three raw values; nothing for any other text.
std::optional<SidebarSort> fromRawValue(const QString &text);
QString title(SidebarSort sort);
// The stored choice; `name` when none is stored or the text is no raw value.
SidebarSort current();

} // namespace SidebarSorts

// The records in the order `sort` names; ties keep the order they came in.
QList<ProjectRecord> sortImlets(const QList<ProjectRecord> &records, SidebarSort sort);
// The positions of `names` in the order the sidebar lists received imlets:
// by name as the file manager orders names; equal names keep their order.
QList<qsizetype> nameOrder(const QStringList &names);
