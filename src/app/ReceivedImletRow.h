#pragma once

#include "SharingRecords.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The rules of a row in "Shared with me": its status line, its help text,
// how strongly its icon is drawn and which menu items it holds, worked out
// from plain values the sidebar reads off the sharing center.
namespace ReceivedImletRow {

enum class State { available, unshared, ownerRemovedMe };

struct Input {
    QString name;                        // the shared imlet's name
    State state = State::available;
    bool answeredOnce = false;           // the owner's computer has answered at least once
    bool isRunning = false;              // as the owner last reported
    std::optional<bool> acceptsFeedback; // absent counts as false
    std::optional<QString> owner;        // the owner's connection name; none once it is gone
    bool reachable = false;              // the owner's computer is online now
    QVariantMap info;                    // SharingValues::info, which the icon draws

    bool operator==(const Input &) const = default;
};

// One received imlet as the sidebar lists it; `identity` tells it from
// every other received imlet, whatever its name.
struct Entry {
    QString identity;
    Input row;
};

// "Can't reach computer" when the owner is offline, else "Running" or "Not running".
QString statusText(bool reachable, bool isRunning);
QString subtitle(const Input &row);
QString helpText(const Input &row);
// The icon is at full strength only for an imlet that can be opened now.
bool dimmed(const Input &row);

struct Item {
    QString key; // empty for a separator
    QString title;
    bool destructive = false;
    bool operator==(const Item &) const = default;
};

inline constexpr QLatin1StringView open{"open"};
inline constexpr QLatin1StringView sendFeedback{"sendFeedback"};
inline constexpr QLatin1StringView showInNetwork{"showInNetwork"};
inline constexpr QLatin1StringView removeFromList{"removeFromList"};

// The row's values for one received imlet; `owner` is the owner's
// connection, none when it is gone.
Input input(const ReceivedImlet &item, const std::optional<Connection> &owner, bool reachable);

QList<Item> menuItems(const Input &row);
// {key, title, destructive, separator} maps, as the row's menu reads them.
QVariantList menuItemsForQml(const Input &row);

// Why a received imlet could not be opened; the alert the main window shows.
enum class LostReason { removed, unshared, unreachable, notRunning, waiting };

struct LostAccessText {
    QString title;
    QString message;
    bool operator==(const LostAccessText &) const = default;
};

// `person` is the owner's name, none when the connection is gone; `item` the
// shared imlet's name, none when the record names no imlet. Without a person
// every text has its own whole-sentence phrasing, never a pronoun spliced
// where a name would go.
LostAccessText lostAccessText(LostReason reason, const std::optional<QString> &person,
                              const std::optional<QString> &item);

} // namespace ReceivedImletRow
