#pragma once

#include "ExternalApps.h"

#include <QList>
#include <QString>

#include <optional>

// The "Continue Once In" menu of a session: every terminal that can run
// Imlet's scripts, the one the session would reopen in checked. Picking one
// reopens the session there this one time; the Terminal setting stays as it
// is, so the menu stores nothing.
namespace SessionTerminalMenu {

inline const QString title = QStringLiteral("Continue Once In");

struct Item {
    ExternalApps::App terminal;
    bool checked = false;

    bool operator==(const Item &) const = default;
};

// Empty while fewer than two terminals can run scripts: with one there is
// nothing to choose.
QList<Item> items(const std::optional<ExternalApps::App> &current);
QList<Item> items(const std::optional<ExternalApps::App> &current, const QList<ExternalApps::App> &scriptTerminals);

} // namespace SessionTerminalMenu
