#pragma once

#include "FeedbackNote.h"
#include "OutsideRun.h"
#include "PortKeeper.h"
#include "ProjectRecord.h"
#include "RunRecords.h"
#include "Visit.h"

#include <QVariant>
#include <QVariantMap>

#include <optional>

// The store's value types as QML reads them: plain maps and lists with the
// field names of the C++ types. A value that is absent is an undefined
// QVariant, which QML reads as undefined.
namespace QmlValues {

// The record with the keys and values of the registry's own form, as far
// as they were read: what a save would write back but no field holds is
// left out, so that views never see an unreadable value as the record's.
QVariantMap record(const ProjectRecord &record);
QVariant record(const std::optional<ProjectRecord> &record);
QVariantMap outsideRun(const OutsideRun &run);
QVariantMap leftover(const RunRecords::Leftover &leftover);
QVariantMap portConflict(const PortKeeper::Conflict &conflict);
QVariantMap visit(const Visit &visit);
QVariantMap feedbackNote(const FeedbackNote &note);

template<typename T>
QVariant optional(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

}
