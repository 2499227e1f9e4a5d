#pragma once

#include "ImletMenu.h"
#include "ProjectRecord.h"
#include "RunState.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class ManagedRun;

// What the gallery's card, icon tile and list row draw for one imlet, worked
// out from the record and what the store knows of its run at one moment.
// The views only lay these values out; the rules live here so they can be
// checked without a window.
namespace GalleryItemLook {

// What the views read of a run; `exists` is false when the store holds none.
struct RunFacts {
    bool exists = false;
    RunState state = RunState::stopped;
    bool isStopping = false;
    std::optional<QUrl> detectedURL;
    bool failed = false;

    static RunFacts of(const ManagedRun *run);
};

struct Input {
    ProjectRecord record;
    RunFacts run;
    // The store counts the imlet as launched.
    bool isRunning = false;
    std::optional<int> lastPort;
    QDateTime now;
    // Page previews are on, and the link has a picture of the user's own:
    // either puts the link's preview in its window.
    bool previewsEnabled = true;
    bool hasCustomLinkImage = false;
};

// The colours a dot or status can take, by name, so views pick them from the
// theme of the moment: "live", "busy", "failure", or empty for none.
QString tone(RunState state);

// The start, stop or open button. Not shown at all for an imlet that
// cannot be launched.
struct Pill {
    bool shown = false;
    QString title;
    QString symbol;
    bool enabled = false;
    // Drawn as the quiet stop button rather than the accent one.
    bool stops = false;
    QString help;
    bool operator==(const Pill &) const = default;
};
Pill pill(const Input &input);

// The card's line under the name: the live address, "Last run failed", or
// what the imlet is and how long ago it changed.
QString subtitleKind(const ProjectRecord &record);
QString cardSubtitle(const Input &input);

QString tileTooltip(const Input &input);
// "doc.fill" for documents, "link" for links, empty for apps.
QString categoryBadgeSymbol(const ProjectRecord &record);
bool showsFailureBadge(const Input &input);
// The dot before a running tile's name; empty while it does not run.
QString nameDotTone(const Input &input);

// The list's status cell. `address` is set when the cell is a button that
// opens the running address.
struct ListStatus {
    QString text;
    QString tone;
    std::optional<QUrl> address;
    QString help;
    bool operator==(const ListStatus &) const = default;
};
ListStatus listStatus(const Input &input);
QString listUpdated(const Input &input);

enum class MenuOf { card, tile, row };
inline constexpr QLatin1StringView openDetails{"openDetails"};
inline constexpr QLatin1StringView openAddress{"openAddress"};
// Items that do not apply are left out; the separator always stands before
// the favourite item.
QList<ImletMenu::Item> menu(const Input &input, MenuOf of);
// The address the menu's "Open …" item opens; none when it has no such item.
std::optional<QUrl> menuAddress(const Input &input);

// The picture area of a card.
enum class Scene { app, folder, document, link };
Scene scene(const ProjectRecord &record);
QString sceneName(Scene scene);
// The hue the scene is tinted by: the icon's own, else the identifier's.
double stageHue(const ProjectRecord &record);
// The text in the scene's browser window; empty for none.
QString stageAddress(const Input &input);
QString stageDotTone(const Input &input);
bool stageDimmed(const Input &input);
// The host of a link imlet's address, "link" when it has none.
QString linkHost(const ProjectRecord &record);
// The symbol a link's window shows instead of its preview; empty while the
// preview shows.
QString linkSymbol(const Input &input);
QString folderName(const ProjectRecord &record);

// The run state named in the stage's corner; empty while stopped.
struct Badge {
    QString text;
    RunState state = RunState::stopped;
    bool operator==(const Badge &) const = default;
};
Badge badge(const RunFacts &run);

} // namespace GalleryItemLook
