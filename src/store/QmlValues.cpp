/*
 * Turns the store's value types into maps that QML can read without knowing the C++ types. Records
 * go through the registry's encoder, while the other types are spelled out key by key. Each result
 * is a snapshot, so a later change to the C++ value shows only after a new conversion. The keys
 * are what views read by name, so renaming one here leaves such a view with undefined instead of
 * an error.
 */
#include "QmlValues.h"

#include "RegistryCodec.h"
#include "UuidText.h"

#include <QJsonObject>
#include <QVariantList>

namespace QmlValues {

QVariantMap record(const ProjectRecord &record)
{
    // The unread part is cleared on a copy, so the caller's record still has it for its next save.
    ProjectRecord read = record;
    read.unreadJson = {};
    return RegistryCodec::encodeRecord(read).toVariantMap();
}

QVariant record(const std::optional<ProjectRecord> &value)
{
    // Dereferencing picks the overload above, which returns a map. An empty optional becomes an
    // invalid QVariant, not an empty map, so a view can test for its presence.
    return value ? QVariant(record(*value)) : QVariant();
}

// The url is computed by the run at this moment, and startedFrom may be undefined.
QVariantMap outsideRun(const OutsideRun &run)
{
    return {
        {QStringLiteral("pid"), int(run.pid)},
        {QStringLiteral("processGroup"), int(run.processGroup)},
        {QStringLiteral("port"), run.port},
        {QStringLiteral("name"), run.name},
        {QStringLiteral("startedFrom"), optional(run.startedFrom)},
        {QStringLiteral("url"), run.url()},
    };
}

QVariantMap leftover(const RunRecords::Leftover &leftover)
{
    // Copied one by one into a QVariantList, which QML sees as an ordinary array. With no ports it
    // is an empty array, not undefined.
    QVariantList ports;
    for (const int port : leftover.ports)
        ports << port;
    return {
        {QStringLiteral("name"), leftover.name},
        {QStringLiteral("processGroup"), int(leftover.processGroup)},
        {QStringLiteral("ports"), ports},
    };
}

// Holder and details stay two nested maps because both have pid, processGroup and name, which
// would overwrite each other in a flat one. The answer of looksLikeDatabase is stored as a plain
// value, since a map has no methods to call.
QVariantMap portConflict(const PortKeeper::Conflict &conflict)
{
    const PortScanner::Holder &holder = conflict.holder;
    const PortScanner::HolderDetails &details = conflict.details;
    QVariantList otherPorts;
    for (const int port : details.otherPorts)
        otherPorts << port;
    return {
        {QStringLiteral("project"), record(conflict.project)},
        {QStringLiteral("port"), conflict.port},
        {QStringLiteral("holder"),
         QVariantMap{
             {QStringLiteral("pid"), int(holder.pid)},
             {QStringLiteral("processGroup"), int(holder.processGroup)},
             {QStringLiteral("name"), holder.name},
             {QStringLiteral("otherUser"), holder.otherUser},
         }},
        {QStringLiteral("details"),
         QVariantMap{
             {QStringLiteral("pid"), int(details.pid)},
             {QStringLiteral("processGroup"), int(details.processGroup)},
             {QStringLiteral("name"), details.name},
             {QStringLiteral("command"), optional(details.command)},
             {QStringLiteral("startedWith"), optional(details.startedWith)},
             {QStringLiteral("folder"), optional(details.folder)},
             {QStringLiteral("startedAt"), optional(details.startedAt)},
             {QStringLiteral("startedFrom"), optional(details.startedFrom)},
             {QStringLiteral("processCount"), details.processCount},
             {QStringLiteral("otherPorts"), otherPorts},
             {QStringLiteral("connections"), details.connections},
             {QStringLiteral("canStop"), details.canStop},
             {QStringLiteral("looksLikeDatabase"), details.looksLikeDatabase()},
         }},
        {QStringLiteral("holderImlet"), record(conflict.holderImlet)},
        {QStringLiteral("outsideImlet"), record(conflict.outsideImlet)},
    };
}

// None of these fields is optional, so every key has a value.
QVariantMap visit(const Visit &visit)
{
    return {
        {QStringLiteral("name"), visit.name},
        {QStringLiteral("detail"), visit.detail},
        {QStringLiteral("viaPhone"), visit.viaPhone},
        {QStringLiteral("firstSeen"), visit.firstSeen},
        {QStringLiteral("lastSeen"), visit.lastSeen},
    };
}

QVariantMap feedbackNote(const FeedbackNote &note)
{
    // Stays invalid when the note has no pins value at all. A value with an empty list gives an
    // empty array instead, so a view can tell the two apart.
    QVariant pins;
    if (note.pins) {
        QVariantList list;
        for (const FeedbackNote::Pin &pin : *note.pins) {
            list << QVariantMap{
                {QStringLiteral("x"), pin.x},
                {QStringLiteral("y"), pin.y},
                {QStringLiteral("element"), optional(pin.element)},
                {QStringLiteral("note"), pin.note},
            };
        }
        // Assigned only after the loop, because the variant takes a copy of the list as it is
        // then.
        pins = list;
    }
    return {
        {QStringLiteral("id"), uuidText(note.id)},
        {QStringLiteral("imletID"), uuidText(note.imletID)},
        {QStringLiteral("from"), note.from},
        {QStringLiteral("mac"), optional(note.mac)},
        {QStringLiteral("note"), note.note},
        {QStringLiteral("receivedAt"), note.receivedAt},
        {QStringLiteral("imageFile"), optional(note.imageFile)},
        {QStringLiteral("sentToAI"), optional(note.sentToAI)},
        {QStringLiteral("pins"), pins},
    };
}

}
