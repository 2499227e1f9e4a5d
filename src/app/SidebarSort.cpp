#include "SidebarSort.h"

#include "Defaults.h"

namespace SidebarSorts {

const QList<SidebarSort> &allCases()
{
    static const QList<SidebarSort> cases{SidebarSort::name, SidebarSort::updated, SidebarSort::lastOpened};
    return cases;
}

QString rawValue(SidebarSort sort)
{
    switch (sort) {
    case SidebarSort::name:
        return QStringLiteral("name");
    case SidebarSort::updated:
        return QStringLiteral("updated");
    case SidebarSort::lastOpened:
        return QStringLiteral("lastOpened");
    }
    return {};
}

std::optional<SidebarSort> fromRawValue(const QString &text)
{
    for (SidebarSort sort : allCases()) {
        if (rawValue(sort) == text)
            return sort;
    }
    return std::nullopt;
}

QString title(SidebarSort sort)
{
    switch (sort) {
    case SidebarSort::name:
        return QStringLiteral("Name");
    case SidebarSort::updated:
        return QStringLiteral("Updated");
    case SidebarSort::lastOpened:
        return QStringLiteral("Last Opened");
    }
    return {};
}

SidebarSort current()
{
    return fromRawValue(Defaults::shared().stringValue(QString(defaultsKey)).value_or(QString()))
        .value_or(SidebarSort::name);
}

} // namespace SidebarSorts

QList<ProjectRecord> sortImlets(const QList<ProjectRecord> &records, SidebarSort)
{
    return records;
}
