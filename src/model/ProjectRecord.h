#pragma once

#include "ImletCategory.h"
#include "LaunchAction.h"
#include "RawJsonMembers.h"
#include "SessionEntry.h"
#include "SessionReference.h"
#include "SharedReach.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <set>
#include <utility>

// What texts of the registry (session dates, say) sort by: as Unicode texts
// compare, canonically equivalent spellings equal and otherwise by code
// point (UTF-16 code units would put characters beyond U+FFFF before
// U+E000…U+FFFF).
QList<uint> textOrderKey(const QString &text);
// The instant an ISO-8601 date-time text names, with or without a fraction
// of a second (up to nine digits), with "Z" or an offset, as whole seconds
// since 1970 and nanoseconds; nothing for any other text. A sort key only:
// the registry's own dates are read with timestampFormatter().
std::optional<std::pair<qint64, int>> instantOrderKey(const QString &text);

// One imlet as the registry stores it.
struct ProjectRecord {
    QUuid id;
    QString name;
    QString summary;
    QString source; // what it was made with, as display text ("Claude Code", "Codex", …)
    QString projectPath; // may begin with "~"
    LaunchAction launch = LaunchAction::none();
    std::optional<SessionReference> session; // the legacy single session
    std::optional<QString> iconPath;
    bool isFavorite = false;
    QString createdAt;
    QString updatedAt;
    std::optional<QString> lastOpenedAt;
    std::optional<QList<SessionEntry>> sessions;
    std::optional<bool> autoAddSessions;
    std::optional<qint64> preferredPort;
    std::optional<QStringList> reach; // raw SharedReach values, unknown texts kept
    std::optional<bool> reachEdited;

    // What the stored record held that is not read into the fields above:
    // keys this version does not know, and values of the lenient keys
    // ("sessions", "preferredPort", "reach", "reachEdited") that could not be
    // read. The next save writes them back unchanged, unless the field has
    // been given a value since.
    RawJsonMembers unreadJson;

    ProjectRecord() = default;
    ProjectRecord(QUuid id, QString name, QString summary, QString source, QString projectPath, LaunchAction launch,
                  std::optional<SessionReference> session, std::optional<QString> iconPath, bool isFavorite,
                  QString createdAt, QString updatedAt);

    bool isCommand() const { return launch.kind == LaunchKind::command; }
    ImletCategory category() const;
    QString primaryActionTitle() const;
    QString primaryActionSymbol() const;
    // The first user-perceived character of the trimmed name, upper-cased;
    // "?" for an empty name.
    QString initial() const;
    // A stable hue for the placeholder icon, from 0 up to (not including) 1.
    double hue() const;

    QList<SessionEntry> allSessions() const;
    std::optional<SessionEntry> primarySession() const;
    QList<SessionEntry> otherSessions() const;
    QString sessionActionTitle() const;

    std::optional<QDateTime> lastOpenedDate() const;
    QDateTime updatedDate() const;

    std::set<SharedReach> reachSet() const;
    void setReach(SharedReach reach, bool on);

    // The editor's checks: the messages that keep the record from being
    // saved, in a fixed order; empty when it may be saved. `otherNames` are
    // the names of the other imlets.
    QStringList problems(const QStringList &otherNames) const;

    bool operator==(const ProjectRecord &) const = default;
};
