/*
 * Reads a loosely typed QML value into a record.
 */
#include "PreviewRecord.h"

#include "UuidText.h"

#include <QJSValue>
#include <QVariantMap>

std::optional<ProjectRecord> previewRecord(const QVariant &value)
{
    QVariant plain = value;
    // A JavaScript object arrives wrapped in a QJSValue and has to be unwrapped before toMap can
    // read its fields.
    if (plain.metaType() == QMetaType::fromType<QJSValue>())
        plain = plain.value<QJSValue>().toVariant();
    const QVariantMap map = plain.toMap();
    const std::optional<QUuid> id = parseUuid(map.value(QStringLiteral("id")).toString());
    if (!id)
        return std::nullopt;
    ProjectRecord record;
    record.id = *id;
    record.name = map.value(QStringLiteral("name")).toString();
    const QVariantMap launch = map.value(QStringLiteral("launch")).toMap();
    // A missing or unknown kind becomes none; only an unreadable id rejects the whole value.
    record.launch.kind = launchKindFromRaw(launch.value(QStringLiteral("kind")).toString()).value_or(LaunchKind::none);
    record.launch.target = launch.value(QStringLiteral("target")).toString();
    return record;
}
