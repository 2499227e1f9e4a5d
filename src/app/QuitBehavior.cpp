/*
 * Turns the quit choice into stored text and back, labels it, and reads the one in force.
 * fromRawValue tries each of allCases against rawValue, so a further choice must be added to both
 * before stored text can name it.
 */
#include "QuitBehavior.h"

#include "Defaults.h"

namespace QuitBehaviors {

const QList<QuitBehavior> &allCases()
{
    static const QList<QuitBehavior> cases{QuitBehavior::ask, QuitBehavior::background, QuitBehavior::stop};
    return cases;
}

QString rawValue(QuitBehavior behavior)
{
    switch (behavior) {
    case QuitBehavior::ask:
        return QStringLiteral("ask");
    case QuitBehavior::background:
        return QStringLiteral("background");
    case QuitBehavior::stop:
        return QStringLiteral("stop");
    }
    return {};
}

std::optional<QuitBehavior> fromRawValue(const QString &text)
{
    for (QuitBehavior behavior : allCases()) {
        if (rawValue(behavior) == text)
            return behavior;
    }
    return std::nullopt;
}

QString title(QuitBehavior behavior)
{
    switch (behavior) {
    case QuitBehavior::ask:
        return QStringLiteral("Ask every time");
    case QuitBehavior::background:
        return QStringLiteral("Keep them running in the background");
    case QuitBehavior::stop:
        return QStringLiteral("Stop them and quit");
    }
    return {};
}

QuitBehavior current()
{
    Defaults &defaults = Defaults::shared();
    if (const std::optional<QString> stored = defaults.stringValue(QString(defaultsKey))) {
        // Text that matches no choice counts like a missing setting and falls through to the older
        // one.
        if (const std::optional<QuitBehavior> behavior = fromRawValue(*stored))
            return *behavior;
    }
    // Only a stored true means stop; false or no value means ask.
    return defaults.boolValue(QString(legacyKey)).value_or(false) ? QuitBehavior::stop : QuitBehavior::ask;
}

} // namespace QuitBehaviors
