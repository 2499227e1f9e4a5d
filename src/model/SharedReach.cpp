/*
 * Holds the raw text and the two wordings of each reach. Reading a raw text back goes through
 * `rawValue`, so only the writing direction spells the texts out.
 */
#include "SharedReach.h"

QString rawValue(SharedReach reach)
{
    // There is no default branch, so a compiler that checks enum switches can point out a new case
    // that has no text yet.
    switch (reach) {
    case SharedReach::apiKey: return QStringLiteral("api-key");
    case SharedReach::otherFiles: return QStringLiteral("other-files");
    case SharedReach::changesData: return QStringLiteral("changes-data");
    case SharedReach::personalData: return QStringLiteral("personal-data");
    }
    Q_UNREACHABLE();
}

std::optional<SharedReach> sharedReachFromRaw(const QString &raw)
{
    for (SharedReach reach : allSharedReaches) {
        if (rawValue(reach) == raw)
            return reach;
    }
    // An unknown text is an ordinary result here, not an error; the caller decides what to do with
    // it.
    return std::nullopt;
}

QString label(SharedReach reach)
{
    switch (reach) {
    case SharedReach::apiKey: return QStringLiteral("Uses your API key");
    case SharedReach::otherFiles: return QStringLiteral("Opens files outside its folder");
    case SharedReach::changesData: return QStringLiteral("Changes or deletes data");
    case SharedReach::personalData: return QStringLiteral("Holds personal data");
    }
    Q_UNREACHABLE();
}

QString permissionLabel(SharedReach reach)
{
    switch (reach) {
    case SharedReach::apiKey: return QStringLiteral("Use your API key");
    case SharedReach::otherFiles: return QStringLiteral("Open files outside its folder");
    case SharedReach::changesData: return QStringLiteral("Change or delete data");
    case SharedReach::personalData: return QStringLiteral("Show personal data");
    }
    Q_UNREACHABLE();
}
