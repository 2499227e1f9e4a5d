/*
 * Turns an outcome into the reply's two values and back, so both ends share one form.
 */
#include "CLIOutcome.h"

#include <QMetaType>
#include <QVariant>

CLIOutcome CLIOutcome::done()
{
    return {true, QString()};
}

CLIOutcome CLIOutcome::refused(const QString &reason)
{
    return {false, reason};
}

QVariantList CLIOutcome::replyArguments() const
{
    return {carriedOut, reason};
}

std::optional<CLIOutcome> CLIOutcome::fromReplyArguments(const QVariantList &arguments)
{
    // The size is tested before at(); types must match exactly, because toBool() would also accept
    // an int.
    if (arguments.size() != 2 || arguments.at(0).typeId() != QMetaType::Bool
        || arguments.at(1).typeId() != QMetaType::QString)
        return std::nullopt;
    return CLIOutcome{arguments.at(0).toBool(), arguments.at(1).toString()};
}
