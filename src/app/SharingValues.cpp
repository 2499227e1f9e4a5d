/*
 * Flattens sharing records into string-keyed maps for views. An optional field without a value
 * becomes an absent key, except isNew, which falls back to false.
 */
#include "SharingValues.h"

namespace SharingValues {

QVariantMap info(const SharedImletInfo &info)
{
    // QUuid writes its hex digits in lower case, so the id is raised here. Compare it with
    // upper-case text, or ids holding a letter will not match.
    QVariantMap map{{QStringLiteral("id"), info.id.toString(QUuid::WithoutBraces).toUpper()},
                    {QStringLiteral("name"), info.name},
                    {QStringLiteral("summary"), info.summary},
                    {QStringLiteral("kind"), info.kind},
                    {QStringLiteral("isRunning"), info.isRunning},
                    {QStringLiteral("canStart"), info.canStart}};
    if (info.acceptsFeedback)
        map.insert(QStringLiteral("acceptsFeedback"), *info.acceptsFeedback);
    if (info.icon)
        map.insert(QStringLiteral("icon"), *info.icon);
    return map;
}

QVariantMap received(const ReceivedImlet &item)
{
    QVariantMap map = info(item.info);
    // None of the keys added from here on occurs in info's map. Keep it so, since insert silently
    // replaces the value of an existing key.
    map.insert(QStringLiteral("key"), item.id());
    map.insert(QStringLiteral("ownerID"), item.ownerID);
    map.insert(QStringLiteral("state"), rawValue(item.state));
    if (item.lastChecked)
        map.insert(QStringLiteral("lastChecked"), *item.lastChecked);
    return map;
}

QVariantMap connection(const Connection &person)
{
    QVariantMap map{{QStringLiteral("id"), person.id},
                    {QStringLiteral("name"), person.name},
                    {QStringLiteral("mac"), person.mac},
                    {QStringLiteral("state"), rawValue(person.state)},
                    {QStringLiteral("addedAt"), person.addedAt},
                    {QStringLiteral("isNew"), person.isNew.value_or(false)}};
    if (person.email)
        map.insert(QStringLiteral("email"), *person.email);
    if (person.lastSeen)
        map.insert(QStringLiteral("lastSeen"), *person.lastSeen);
    return map;
}

} // namespace SharingValues
