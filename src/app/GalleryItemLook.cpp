/*
 * Turns an imlet's record and the facts of its run into the texts, symbols, tones and menu entries
 * of gallery cards, tiles and list rows. RunFacts::of flattens a ManagedRun into plain values, and
 * the other functions work from those and keep no state. Whether the imlet is running and whether
 * a run exists are separate inputs that can disagree, so run fields are read only after
 * run.exists. Where several states hold at once, the order of the tests decides which one is
 * shown.
 */
#include "GalleryItemLook.h"

#include "DisplayAddress.h"
#include "ManagedRun.h"
#include "RelativeTime.h"
#include "RunStateStyle.h"
#include "Theme.h"

#include <QFileInfo>

namespace GalleryItemLook {

namespace {

const QString kClaudeHost = QStringLiteral("claude.ai");
const QString kChatGPTHost = QStringLiteral("chatgpt.com");
const QString kOpenAIDomain = QStringLiteral("openai.com");
const QString kGitHubDomain = QStringLiteral("github.com");

// An imlet without a launch gets no pill and no app menu entry.
bool launchable(const ProjectRecord &record)
{
    return record.launch.kind != LaunchKind::none;
}

// Empty both for a target that does not parse and for one that parses without a host, such as
// "notes/a.txt"; callers put their own word in its place.
QString hostOf(const QString &target)
{
    const QUrl url(target, QUrl::StrictMode);
    return url.isValid() ? url.host() : QString();
}

ImletMenu::Item item(QLatin1StringView key, const QString &title)
{
    return {QString(key), title};
}

} // namespace

// A null run gives the default facts, so callers need not test for one first.
RunFacts RunFacts::of(const ManagedRun *run)
{
    RunFacts facts;
    if (!run)
        return facts;
    facts.exists = true;
    facts.state = runState(run);
    facts.isStopping = run->isStopping();
    facts.detectedURL = run->detectedURL();
    facts.failed = run->failed();
    return facts;
}

// Empty means no tone of its own, which nameDotTone relies on for its fallback.
QString tone(RunState state)
{
    switch (state) {
    case RunState::stopped:
        return {};
    case RunState::live:
        return QStringLiteral("live");
    case RunState::failed:
        return QStringLiteral("failure");
    case RunState::starting:
    case RunState::unhealthy:
    case RunState::stopping:
        return QStringLiteral("busy");
    }
    return {};
}

// Symbol, help and stops follow isRunning, while a stop under way overrides the title and disables
// the pill. A running imlet being stopped thus keeps the stop symbol but reads "Stopping" and
// cannot be pressed again.
Pill pill(const Input &input)
{
    const ProjectRecord &record = input.record;
    if (!launchable(record))
        return {};
    Pill pill;
    pill.shown = true;
    pill.symbol = input.isRunning ? QStringLiteral("stop.fill") : record.primaryActionSymbol();
    if (input.run.exists && input.run.isStopping)
        pill.title = QStringLiteral("Stopping");
    else if (input.isRunning)
        pill.title = QStringLiteral("Stop");
    else
        pill.title = record.primaryActionTitle();
    pill.enabled = !(input.run.exists && input.run.isStopping);
    pill.stops = input.isRunning;
    pill.help = input.isRunning ? QStringLiteral("Stop ") + record.name
                                : record.primaryActionTitle() + QLatin1Char(' ') + record.name;
    return pill;
}

QString subtitleKind(const ProjectRecord &record)
{
    switch (record.category()) {
    case ImletCategory::app:
        return record.source;
    case ImletCategory::document: {
        // The part after the last dot: "report.tar.gz" gives "GZ", and a name without a dot gives
        // "Document".
        const QString extension = QFileInfo(record.launch.target).suffix().toUpper();
        return extension.isEmpty() ? QStringLiteral("Document") : extension;
    }
    case ImletCategory::link: {
        const QString host = hostOf(record.launch.target);
        return host.isEmpty() ? QStringLiteral("Link") : host;
    }
    }
    return {};
}

// A running imlet's address comes first, then a failure, then kind and age. While no address has
// been detected, a running imlet shows kind and age like a stopped one.
QString cardSubtitle(const Input &input)
{
    if (input.isRunning && input.run.exists && input.run.detectedURL)
        return displayAddress(*input.run.detectedURL);
    if (input.run.exists && input.run.failed)
        return QStringLiteral("Last run failed");
    return subtitleKind(input.record) + QStringLiteral(" \u00B7 ")
        + relativeTimeText(input.record.updatedDate(), input.now, RelativeUnits::abbreviated);
}

QString tileTooltip(const Input &input)
{
    if (input.isRunning)
        return input.record.name + QStringLiteral(" is running \u2014 click to open it");
    return input.record.primaryActionTitle() + QLatin1Char(' ') + input.record.name;
}

QString categoryBadgeSymbol(const ProjectRecord &record)
{
    switch (record.category()) {
    case ImletCategory::document:
        return QStringLiteral("doc.fill");
    case ImletCategory::link:
        return QStringLiteral("link");
    case ImletCategory::app:
        break;
    }
    return {};
}

// Running wins over a failure, so an imlet that is active shows no failure badge.
bool showsFailureBadge(const Input &input)
{
    return input.run.exists && input.run.failed && !input.isRunning;
}

// A running imlet always gets a dot: without a run, or with a run whose state is stopped, it falls
// back to "live".
QString nameDotTone(const Input &input)
{
    if (!input.isRunning)
        return {};
    const QString own = input.run.exists ? tone(input.run.state) : QString();
    return own.isEmpty() ? QStringLiteral("live") : own;
}

// The order matters: a run being stopped may still count as running and have an address, and
// testing those first would go on offering the link. The last two fields, the address and its help
// text, are filled only when there is an address to open.
ListStatus listStatus(const Input &input)
{
    const RunFacts &run = input.run;
    if (run.exists && run.isStopping)
        return {QStringLiteral("Stopping"), QStringLiteral("busy"), {}, {}};
    if (run.exists && run.state == RunState::starting)
        return {QStringLiteral("Starting"), QStringLiteral("busy"), {}, {}};
    if (input.isRunning && run.exists && run.detectedURL)
        return {displayAddress(*run.detectedURL), QStringLiteral("live"), run.detectedURL,
                QStringLiteral("Open ") + run.detectedURL->toString()};
    if (input.isRunning)
        return {QStringLiteral("Running"), QStringLiteral("live"), {}, {}};
    if (run.exists && run.failed)
        return {QStringLiteral("Failed"), QStringLiteral("failure"), {}, {}};
    // "Not running" is said of commands alone; other imlets get a dash.
    return {input.record.isCommand() ? QStringLiteral("Not running") : QStringLiteral("\u2014"), {}, {}, {}};
}

QString listUpdated(const Input &input)
{
    return relativeTimeText(input.record.updatedDate(), input.now, RelativeUnits::wide);
}

std::optional<QUrl> menuAddress(const Input &input)
{
    if (input.run.exists && input.run.detectedURL && input.isRunning)
        return input.run.detectedURL;
    return std::nullopt;
}

// Entries that do not apply are left out, not disabled, so positions shift from one imlet to
// another and an entry has to be found by its key.
QList<ImletMenu::Item> menu(const Input &input, MenuOf of)
{
    const ProjectRecord &record = input.record;
    QList<ImletMenu::Item> items{item(ImletMenu::edit, QStringLiteral("Edit Imlet")),
                                 item(openDetails, QStringLiteral("Open Details"))};
    if (launchable(record))
        items << item(ImletMenu::addToAppMenu, QStringLiteral("Add to App Menu\u2026"));
    // A row's menu has no address entry; listStatus already gives the address with its link.
    if (of != MenuOf::row) {
        if (const std::optional<QUrl> address = menuAddress(input))
            items << item(openAddress, QStringLiteral("Open ") + displayAddress(*address));
    }
    if (record.category() != ImletCategory::link)
        items << item(ImletMenu::showInFiles, QStringLiteral("Show in Files"));
    items << ImletMenu::Item{};
    items << item(ImletMenu::favorite,
                  record.isFavorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"));
    return items;
}

// Goes by the launch kind, not the category that subtitleKind uses. An imlet with nothing to
// launch is drawn as an app.
Scene scene(const ProjectRecord &record)
{
    switch (record.launch.kind) {
    case LaunchKind::folder:
        return Scene::folder;
    case LaunchKind::file:
        return Scene::document;
    case LaunchKind::url:
        return Scene::link;
    case LaunchKind::command:
    case LaunchKind::none:
        break;
    }
    return Scene::app;
}

QString sceneName(Scene scene)
{
    switch (scene) {
    case Scene::app:
        return QStringLiteral("app");
    case Scene::folder:
        return QStringLiteral("folder");
    case Scene::document:
        return QStringLiteral("document");
    case Scene::link:
        return QStringLiteral("link");
    }
    return {};
}

// The icon's average color decides; the record's own hue stands in when none can be had.
double stageHue(const ProjectRecord &record)
{
    return Theme::averageColor(record.iconPath).value_or(record.hue());
}

// Links show their host and folders and documents nothing, whatever their run does. For apps a
// detected address comes first, then the last port, so 3000 reads "Last on :3000" even while
// starting, until an address is detected.
QString stageAddress(const Input &input)
{
    switch (scene(input.record)) {
    case Scene::link:
        return linkHost(input.record);
    case Scene::folder:
    case Scene::document:
        return {};
    case Scene::app:
        break;
    }
    if (input.isRunning && input.run.exists && input.run.detectedURL)
        return displayAddress(*input.run.detectedURL);
    if (input.lastPort)
        return QStringLiteral("Last on :") + QString::number(*input.lastPort);
    if (input.run.exists && input.run.state == RunState::starting)
        return QStringLiteral("Starting\u2026");
    if (input.isRunning)
        return QStringLiteral("Running");
    return {};
}

// Stricter than nameDotTone: without a run there is no dot, and a stopped state gives none either.
QString stageDotTone(const Input &input)
{
    if (scene(input.record) != Scene::app || !input.isRunning || !input.run.exists)
        return {};
    return tone(input.run.state);
}

bool stageDimmed(const Input &input)
{
    return scene(input.record) == Scene::app && !input.isRunning;
}

QString linkHost(const ProjectRecord &record)
{
    const QString host = hostOf(record.launch.target);
    return host.isEmpty() ? QStringLiteral("link") : host;
}

// Empty when a preview or custom image takes the symbol's place. Hosts are matched by substring,
// so "gist.github.com" counts as GitHub; the "link" that linkHost gives for a missing host ends at
// the globe.
QString linkSymbol(const Input &input)
{
    if (input.previewsEnabled || input.hasCustomLinkImage)
        return {};
    const QString host = linkHost(input.record);
    if (host.contains(kClaudeHost))
        return QStringLiteral("sparkle");
    if (host.contains(kChatGPTHost) || host.contains(kOpenAIDomain))
        return QStringLiteral("bubble.left.and.bubble.right");
    if (host.contains(kGitHubDomain))
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    return QStringLiteral("globe");
}

// Trailing slashes go first, or the name would come out empty: "/home/demo/" gives "demo". The
// size test keeps one slash, so the root stays "/". Without a slash lastIndexOf gives -1, and
// mid(0) returns the whole path.
QString folderName(const ProjectRecord &record)
{
    QString path = record.projectPath;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QStringLiteral("/"))
        return path;
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

Badge badge(const RunFacts &run)
{
    if (!run.exists || run.state == RunState::stopped)
        return {};
    QString text = title(run.state);
    // Takes the ellipsis character out of the state's title, wherever it stands, so the badge
    // shows the bare word.
    text.remove(QChar(0x2026));
    return {text, run.state};
}

} // namespace GalleryItemLook
