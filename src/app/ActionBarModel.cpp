/*
 * Works out the buttons and menus of a project page's action bar and carries out what they ask
 * for. Signals from the page, its store and the settings lead to refresh(), which rebuilds both
 * lists from the current record and sends changed() only when they differ. A button or menu row
 * may carry an action text; trigger() takes such a text, reads the record again and calls the
 * store, changes the page or sends a request signal. A page must be set before there is a bar,
 * because record and store both come from it.
 */
#include "ActionBarModel.h"

#include "Clipboard.h"
#include "ControlText.h"
#include "Defaults.h"
#include "DisplayAddress.h"
#include "FailureContext.h"
#include "ManagedRun.h"
#include "ProjectDetailState.h"
#include "RegistryStore.h"
#include "ResumableSession.h"
#include "RunState.h"
#include "SessionTerminalMenu.h"
#include "ShellQuote.h"
#include "XdgPaths.h"

#include <QFileInfo>
#include <QProcessEnvironment>

namespace {

// Action texts. Those that name a tool or an application carry it after
// the colon.
const QString kLaunch = QStringLiteral("launch");
const QString kOpenURL = QStringLiteral("openURL");
const QString kCopyAddress = QStringLiteral("copyAddress");
const QString kPhone = QStringLiteral("phone");
const QString kRevealFile = QStringLiteral("revealFile");
// This prefix and "continue:" are followed by a tool's raw value: AskAI::rawValue() writes it and
// toolFromAction() reads it back.
const QString kFileSession = QStringLiteral("fileSession:");
const QString kContinue = QStringLiteral("continue:");
const QString kResumeIn = QStringLiteral("resumeIn:");
const QString kNewChat = QStringLiteral("newChat");
const QString kCopyResume = QStringLiteral("copyResume");
const QString kEditor = QStringLiteral("editor");
// The colon keeps this prefix apart from "editor" and "editorOther", so trigger() can test it with
// startsWith().
const QString kEditorApp = QStringLiteral("editor:");
const QString kEditorOther = QStringLiteral("editorOther");
const QString kTerminal = QStringLiteral("terminal");
const QString kShare = QStringLiteral("share");
const QString kPreview = QStringLiteral("preview");
const QString kReveal = QStringLiteral("reveal");
const QString kShortcut = QStringLiteral("shortcut");
const QString kRestart = QStringLiteral("restart");
const QString kPort = QStringLiteral("port");
const QString kLog = QStringLiteral("log");
const QString kMoveIntoImlet = QStringLiteral("moveIntoImlet");
const QString kEdit = QStringLiteral("edit");
const QString kDelete = QStringLiteral("delete");

// The longest file name the pill shows whole.
constexpr int kPillLimit = 30;

AskAI::Tool otherTool(AskAI::Tool tool)
{
    return tool == AskAI::Tool::claude ? AskAI::Tool::codex : AskAI::Tool::claude;
}

// Expects `action` to start with `prefix`, which the caller has tested. A name AskAI doesn't know
// gives no value, and trigger() then does nothing.
std::optional<AskAI::Tool> toolFromAction(const QString &action, const QString &prefix)
{
    return AskAI::toolNamed(action.mid(prefix.size()));
}

EnvironmentMap environmentOf(const RegistryStore &store)
{
    // The store's launch environment is used whole, not merged with the process's own, which is
    // only the fallback.
    if (store.launchEnvironment())
        return *store.launchEnvironment();
    EnvironmentMap map;
    const QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
    for (const QString &key : process.keys())
        map.insert(key, process.value(key));
    return map;
}

QString editorTitle(const std::optional<ExternalApps::App> &editor)
{
    if (!editor)
        return QStringLiteral("Edit in…");
    // This one long name is cut down for the button; the menu rows in editorButton() keep the
    // app's full name.
    const QString name =
        editor->name == QLatin1String("Visual Studio Code") ? QStringLiteral("VS Code") : editor->name;
    return QStringLiteral("Edit in ") + name;
}

QVariantList menuValues(const QList<ActionBarModel::MenuItem> &items)
{
    QVariantList values;
    for (const ActionBarModel::MenuItem &item : items)
        values << ActionBarModel::menuValue(item);
    return values;
}

}

// With `this` as the context, the connection goes away when the model is destroyed, even though
// the shared Defaults object may live on.
ActionBarModel::ActionBarModel(QObject *parent)
    : QObject(parent)
{
    // The editor button follows the settings' choice, and the session menu
    // the chosen terminal.
    connect(&Defaults::shared(), &Defaults::valueChanged, this, [this](const QString &key) {
        if (key == ExternalApps::editorKey || key == ExternalApps::customEditorKey
            || key == ExternalApps::terminalKey)
            refresh();
    });
}

void ActionBarModel::setPageState(ProjectDetailState *page)
{
    if (m_page == page)
        return;
    m_page = page;
    // follow() moves the connections to the new page before refresh() reads from it. A null page
    // is allowed and leaves an empty bar.
    follow();
    emit pageStateChanged();
    refresh();
}

// Drops the connections to the former page and store and makes new ones. Without the clearing,
// repeated calls would add up and run refresh() several times for one signal, or keep listening to
// a page no longer set.
void ActionBarModel::follow()
{
    for (const QMetaObject::Connection &connection : m_pageConnections)
        disconnect(connection);
    m_pageConnections.clear();
    if (!m_page)
        return;
    const auto again = [this] { refresh(); };
    m_pageConnections << connect(m_page, &ProjectDetailState::projectChanged, this, again)
                      << connect(m_page, &ProjectDetailState::runChanged, this, again)
                      << connect(m_page, &ProjectDetailState::storeChanged, this, [this] {
                             // After a change of store the two store connections made below still
                             // belong to the old one, so all are made anew before the bar is
                             // rebuilt.
                             follow();
                             refresh();
                         });
    // What the page itself does not say: the record's file on disk (the
    // script a move would take) and the phone shares.
    if (RegistryStore *s = m_page->store()) {
        m_pageConnections << connect(s, &RegistryStore::phoneSharesChanged, this, again)
                          << connect(s, &RegistryStore::projectsChanged, this, again);
    }
}

void ActionBarModel::setLevel(int level)
{
    // Levels outside 0 to 3 are pulled to the nearest end, so 7 becomes 3. Each level takes away
    // more labels: from 1 Terminal and Show in Files are only symbols, from 2 the editor button
    // too, from 3 the AI button too.
    level = std::clamp(level, 0, 3);
    if (m_level == level)
        return;
    m_level = level;
    emit levelChanged();
    refresh();
}

void ActionBarModel::setToolCheck(ToolCheck check)
{
    // The check replaces the search through AskAI::route() in installedTools(); an empty one
    // brings that search back.
    m_toolCheck = std::move(check);
    refresh();
}

RegistryStore *ActionBarModel::store() const
{
    // The result may be null, so it has to be tested before use.
    return m_page ? m_page->store() : nullptr;
}

std::optional<ProjectRecord> ActionBarModel::record() const
{
    return m_page ? m_page->record() : std::nullopt;
}

bool ActionBarModel::isFileBar() const
{
    // Decides between the two layouts in refresh() and between the two ways of opening an editor
    // in openEditor(). Without a record the answer is false.
    const std::optional<ProjectRecord> r = record();
    return r && (r->launch.kind == LaunchKind::file || r->launch.kind == LaunchKind::url);
}

QList<AskAI::Tool> ActionBarModel::installedTools() const
{
    QList<AskAI::Tool> installed;
    RegistryStore *s = store();
    const EnvironmentMap environment = s ? environmentOf(*s) : EnvironmentMap();
    // The order of AskAI::allTools() is kept, and fileAIButton() depends on it when it falls back
    // to the first installed tool.
    for (const AskAI::Tool tool : AskAI::allTools()) {
        const bool found = m_toolCheck ? m_toolCheck(tool)
                                       : AskAI::route(tool, environment).kind != AskAI::Route::Kind::unavailable;
        if (found)
            installed << tool;
    }
    return installed;
}

// Rebuilds the bar and the "more" menu from scratch. A file or link gets open, pill, AI, reveal
// and editor, as far as they apply; the other kinds get primary, address, AI, editor and terminal.
// A bar with a record ends in the "more" button, and without a record both lists are empty.
void ActionBarModel::refresh()
{
    QList<Button> bar;
    QList<MenuItem> more;
    if (const std::optional<ProjectRecord> found = record()) {
        const ProjectRecord &r = *found;
        const QList<AskAI::Tool> installed = installedTools();
        if (isFileBar()) {
            bar << openButton(r);
            if (const std::optional<Button> shown = pill(r))
                bar << *shown;
            if (r.launch.kind == LaunchKind::file) {
                bar << fileAIButton(r, installed);
                Button reveal;
                reveal.id = QStringLiteral("showInFiles");
                reveal.title = QStringLiteral("Show in Files");
                reveal.symbol = QStringLiteral("folder");
                reveal.help = QStringLiteral("Show the file in Files");
                reveal.action = kRevealFile;
                reveal.iconOnly = m_level >= 1;
                bar << reveal;
                if (isPageFile(r.launch.target))
                    bar << editorButton(true);
            } else if (r.session) {
                // A link has no file to hand over, so it gets an AI button only when the record
                // has a session, and without the "with this file" rows.
                bar << sessionButton(r, false, installed);
            }
        } else {
            if (const std::optional<Button> primary = primaryButton(r))
                bar << *primary;
            if (const std::optional<Button> address = addressButton())
                bar << *address;
            // These three work in the project folder, so a record without a project path shows
            // none of them.
            if (!r.projectPath.isEmpty()) {
                bar << sessionButton(r, false, installed);
                bar << editorButton(false);
                Button terminal;
                terminal.id = QStringLiteral("terminal");
                terminal.title = QStringLiteral("Terminal");
                terminal.symbol = QStringLiteral("terminal");
                terminal.help = QStringLiteral("Open a terminal in the project folder");
                terminal.action = kTerminal;
                terminal.iconOnly = m_level >= 1;
                bar << terminal;
            }
        }
        Button moreButton;
        moreButton.id = QStringLiteral("more");
        moreButton.title = QStringLiteral("More actions");
        moreButton.symbol = QStringLiteral("ellipsis");
        moreButton.help = QStringLiteral("More actions");
        // Shown as a symbol at every level. Its menu is not in the button but in m_more, which
        // moreMenuValue() hands out.
        moreButton.iconOnly = true;
        bar << moreButton;
        more = moreItems(r);
    }
    // Many of the signals change nothing in the bar. Returning here keeps changed() silent then,
    // so listeners don't take in the same lists again.
    if (bar == m_bar && more == m_more)
        return;
    m_bar = bar;
    m_more = more;
    emit changed();
}

ActionBarModel::Button ActionBarModel::openButton(const ProjectRecord &record) const
{
    Button open;
    open.id = QStringLiteral("open");
    open.title = QStringLiteral("Open");
    open.symbol = QStringLiteral("arrow.up.right");
    open.help = record.launch.kind == LaunchKind::url ? QStringLiteral("Open ") + record.launch.target
                                                      : QStringLiteral("Open the file");
    // The same action as in primaryButton(): trigger() only sends launchRequested() for it, and
    // the receiver does the opening.
    open.action = kLaunch;
    return open;
}

// The pill shows and copies the record's target. It has no action; the copy text, and for a link
// the shared item, go out through buttonValue().
std::optional<ActionBarModel::Button> ActionBarModel::pill(const ProjectRecord &record) const
{
    Button pill;
    pill.id = QStringLiteral("pill");
    pill.help = QStringLiteral("Copy ") + record.launch.target;
    if (record.launch.kind == LaunchKind::url) {
        // StrictMode refuses a malformed address instead of mending it, and then no pill is shown.
        const QUrl url(record.launch.target, QUrl::StrictMode);
        if (record.launch.target.isEmpty() || !url.isValid())
            return std::nullopt;
        pill.title = linkDisplayText(url);
        pill.symbol = QStringLiteral("link");
        pill.copyText = record.launch.target;
        pill.copyMenuTitle = QStringLiteral("Copy Link");
        pill.sharedItem = record.launch.target;
        return pill;
    }
    // The copied path has its "~" expanded, so it also works where no shell would expand it. The
    // help text above keeps the target as stored.
    const QString path = XdgPaths::expandTilde(record.launch.target);
    // The name is shortened for display only; copyText holds the full path.
    pill.title = middleTruncated(QFileInfo(path).fileName(), kPillLimit);
    pill.symbol = QStringLiteral("doc");
    pill.copyText = path;
    pill.copyMenuTitle = QStringLiteral("Copy Path");
    return pill;
}

ActionBarModel::Button ActionBarModel::fileAIButton(const ProjectRecord &record,
                                                    const QList<AskAI::Tool> &installed) const
{
    // A record with a session offers to go on with it; `true` keeps the rows for a new session
    // with this file in the menu.
    if (record.session)
        return sessionButton(record, true, installed);
    const AskAI::Tool preferred = FailureContext::aiTool(record);
    // The preferred tool stays if it is installed or if none is. If codex is preferred and only
    // claude is installed, the button names claude.
    const AskAI::Tool tool = installed.contains(preferred) || installed.isEmpty() ? preferred : installed.first();
    Button button;
    button.id = QStringLiteral("aiFile");
    button.title = QStringLiteral("Open in ") + FailureContext::toolName(tool);
    button.symbol = QStringLiteral("sparkles");
    button.help = QStringLiteral("Starts a new session about this file, in its folder");
    button.action = kFileSession + AskAI::rawValue(tool);
    button.iconOnly = m_level >= 3;
    for (const AskAI::Tool each : installed)
        button.menu << MenuItem{QStringLiteral("New ") + FailureContext::toolName(each)
                                    + QStringLiteral(" session with this file"),
                                QStringLiteral("sparkles"), kFileSession + AskAI::rawValue(each)};
    // A disabled row stands in for an empty menu. Its action is empty, which matches nothing in
    // trigger().
    if (installed.isEmpty())
        button.menu << MenuItem{QStringLiteral("Claude Code or Codex isn't installed"), {}, {}, false};
    return button;
}

// Builds the AI button: the main click goes on with the record's preferred tool, and the menu
// holds, in this order, new sessions with the file (only with `showToolRows`), the other tool, the
// terminals to resume in, a new chat and the resume command. Each group adds its divider without
// looking at its neighbours, and the end of the method tidies them.
ActionBarModel::Button ActionBarModel::sessionButton(const ProjectRecord &record, bool showToolRows,
                                                     const QList<AskAI::Tool> &installed) const
{
    RegistryStore *s = store();
    const AskAI::Tool tool = FailureContext::aiTool(record);
    const std::optional<SessionEntry> primary = record.primarySession();
    // A choice of terminal applies only to a Claude session that can be reopened. Otherwise
    // `terminal` stays empty and the help text names the tool instead.
    const bool reopensClaude =
        primary && primary->provider == QLatin1String("claude") && primary->canReopen();
    const std::optional<ExternalApps::App> terminal =
        s && reopensClaude ? s->sessionTerminal(primary) : std::nullopt;

    Button button;
    button.id = QStringLiteral("aiSession");
    button.title = FailureContext::continueLabel(record, tool);
    button.symbol = QStringLiteral("sparkles");
    button.help = tool == AskAI::Tool::claude && terminal
        ? QStringLiteral("Opens in ") + terminal->name
        : QStringLiteral("Uses your own ") + FailureContext::toolName(tool) + QStringLiteral(", in this imlet's folder");
    button.action = kContinue + AskAI::rawValue(tool);
    button.iconOnly = m_level >= 3;

    QList<MenuItem> &menu = button.menu;
    if (showToolRows) {
        for (const AskAI::Tool each : installed)
            menu << MenuItem{QStringLiteral("New ") + FailureContext::toolName(each)
                                 + QStringLiteral(" session with this file"),
                             QStringLiteral("sparkles"), kFileSession + AskAI::rawValue(each)};
        menu << MenuItem::separator();
    }
    // Only file and link records can get here without a project path, since refresh() asks for one
    // before it builds this button for the other kinds. They get no row for the other tool.
    const bool folderless = record.projectPath.isEmpty()
        && (record.launch.kind == LaunchKind::url || record.launch.kind == LaunchKind::file);
    if (!folderless) {
        const AskAI::Tool other = otherTool(tool);
        menu << MenuItem{FailureContext::continueLabel(record, other), QStringLiteral("sparkles"),
                         kContinue + AskAI::rawValue(other)};
    }
    if (primary) {
        menu << MenuItem::separator();
        if (reopensClaude) {
            // The terminals a session may be resumed in, the one it would
            // open in marked.
            const QList<SessionTerminalMenu::Item> terminals = SessionTerminalMenu::items(terminal);
            // A disabled row serves as the heading above the terminals and is left out when there
            // are none to list.
            if (!terminals.isEmpty())
                menu << MenuItem{QStringLiteral("Resume In"), {}, {}, false};
            for (const SessionTerminalMenu::Item &each : terminals)
                menu << MenuItem{each.terminal.name, QStringLiteral("terminal"), kResumeIn + each.terminal.id, true,
                                 false, each.checked};
        }
        menu << MenuItem{QStringLiteral("Start New Chat with Context"), QStringLiteral("plus.bubble"), kNewChat};
        // The command is fetched here only to learn whether there is one. trigger() fetches it
        // again when the row is chosen, so the text copied is the current one.
        if (RegistryStore *s = store(); s && s->resumeCommand(*primary, record))
            menu << MenuItem{QStringLiteral("Copy Resume Command"), QStringLiteral("doc.on.doc"), kCopyResume};
    }
    // Where a hidden item leaves dividers at an end or side by side, one
    // between items is enough.
    QList<MenuItem> tidy;
    // With no tool installed, the menu of a folderless file can begin with two dividers, and both
    // are dropped. With tools installed, the same two stand after the file rows and become one.
    for (const MenuItem &each : menu) {
        if (each.divider && (tidy.isEmpty() || tidy.last().divider))
            continue;
        tidy << each;
    }
    // The loop can leave one divider at the end, for instance when nothing follows the file rows.
    if (!tidy.isEmpty() && tidy.last().divider)
        tidy.removeLast();
    menu = tidy;
    return button;
}

ActionBarModel::Button ActionBarModel::editorButton(bool forFile) const
{
    const std::optional<ExternalApps::App> current = ExternalApps::currentEditor();
    Button button;
    button.id = QStringLiteral("editor");
    button.title = editorTitle(current);
    button.symbol = QStringLiteral("curlybraces");
    button.help = forFile ? QStringLiteral("Open the file in your editor")
                          : QStringLiteral("Open the project folder in your editor");
    button.action = kEditor;
    button.iconOnly = m_level >= 2;
    for (const ExternalApps::App &app : ExternalApps::installedEditors()) {
        const bool isCurrent = current && current->id == app.id;
        // MenuItem is filled by position: after the action come enabled, divider, checked and
        // destructive.
        button.menu << MenuItem{app.name, isCurrent ? QStringLiteral("checkmark") : QStringLiteral("curlybraces"),
                                kEditorApp + app.id, true, false, isCurrent};
    }
    button.menu << MenuItem::separator();
    button.menu << MenuItem{QStringLiteral("Other…"), QStringLiteral("ellipsis"), kEditorOther};
    return button;
}

std::optional<ActionBarModel::Button> ActionBarModel::primaryButton(const ProjectRecord &record) const
{
    // A record that launches nothing has no main button, so its bar starts with the next one that
    // applies.
    if (record.launch.kind == LaunchKind::none)
        return std::nullopt;
    Button button;
    button.id = QStringLiteral("primary");
    // One action serves Start, Stop and Open: trigger() sends the same launchRequested() for each,
    // without saying which title was shown.
    button.action = kLaunch;
    // Stopping is tested before isRunning(), so the waiting state shows even if the run still
    // counts as running. The button is disabled meanwhile.
    if (m_page->runState() == RunState::stopping) {
        button.title = QStringLiteral("Stopping…");
        button.symbol = QStringLiteral("hourglass");
        button.enabled = false;
    } else if (m_page->isRunning()) {
        button.title = QStringLiteral("Stop");
        button.symbol = QStringLiteral("stop.fill");
    } else if (record.launch.kind == LaunchKind::command) {
        button.title = QStringLiteral("Start");
        button.symbol = QStringLiteral("play.fill");
    } else {
        button.title = QStringLiteral("Open");
        button.symbol = QStringLiteral("arrow.up.right");
    }
    return button;
}

std::optional<ActionBarModel::Button> ActionBarModel::addressButton() const
{
    const ManagedRun *run = m_page->run();
    // The button needs a run in progress that has a detected address; until there is one, and once
    // the run is over, it is left out.
    if (!m_page->isRunning() || !run || !run->detectedURL())
        return std::nullopt;
    const QUrl address = *run->detectedURL();
    Button button;
    button.id = QStringLiteral("address");
    button.title = displayAddress(address);
    // A phone share has no link of its own yet, so the button always offers
    // the browser.
    button.symbol = QStringLiteral("safari");
    button.help = QStringLiteral("Open ") + address.toString();
    button.action = kOpenURL;
    button.address = address;
    button.menu << MenuItem{QStringLiteral("Open on iPhone…"), QStringLiteral("iphone"), kPhone}
                << MenuItem{QStringLiteral("Copy Address"), QStringLiteral("doc.on.doc"), kCopyAddress};
    return button;
}

// The rows depend on the launch kind. A command gets the most, while a record of kind `none` gets
// only "Show in Files" besides the closing edit and remove rows, which all kinds share.
QList<ActionBarModel::MenuItem> ActionBarModel::moreItems(const ProjectRecord &record) const
{
    RegistryStore *s = store();
    const LaunchKind kind = record.launch.kind;
    const bool command = kind == LaunchKind::command;
    QList<MenuItem> items;
    if (command && s && s->sharing())
        items << MenuItem{QStringLiteral("Share…"), QStringLiteral("person.2"), kShare} << MenuItem::separator();
    if (kind == LaunchKind::file || kind == LaunchKind::url)
        items << MenuItem{QStringLiteral("Set Preview…"), QStringLiteral("photo"), kPreview};
    if (command || kind == LaunchKind::folder || kind == LaunchKind::none)
        items << MenuItem{QStringLiteral("Show in Files"), QStringLiteral("folder"), kReveal};
    if (kind != LaunchKind::none)
        items << MenuItem{QStringLiteral("Add to App Menu…"), QStringLiteral("dock.rectangle"), kShortcut};
    if (command && m_page->isRunning())
        items << MenuItem{QStringLiteral("Restart"), QStringLiteral("arrow.clockwise"), kRestart};
    if (command) {
        items << MenuItem{QStringLiteral("Change Port…"), QStringLiteral("number"), kPort};
        items << MenuItem{QStringLiteral("Show Log File"), QStringLiteral("doc.text.magnifyingglass"), kLog};
        // The store decides whether the script can be moved. The answer can change with the file
        // on disk, which is why follow() also listens to projectsChanged().
        if (s && s->canMoveStartScriptIntoApp(record))
            items << MenuItem{QStringLiteral("Move into Imlet"), QStringLiteral("tray.and.arrow.down"),
                              kMoveIntoImlet};
    }
    items << MenuItem::separator();
    items << MenuItem{QStringLiteral("Edit Imlet…"), QStringLiteral("pencil"), kEdit};
    items << MenuItem{QStringLiteral("Remove from Imlet…"), QStringLiteral("trash"), kDelete, true, false, false,
                      true};
    return items;
}

// The keys are plain strings that the compiler doesn't check on the reading side, so a renamed key
// has to be changed there by hand.
QVariantMap ActionBarModel::menuValue(const MenuItem &item)
{
    return {{QStringLiteral("title"), item.title},       {QStringLiteral("symbol"), item.symbol},
            {QStringLiteral("action"), item.action},     {QStringLiteral("enabled"), item.enabled},
            {QStringLiteral("divider"), item.divider},   {QStringLiteral("checked"), item.checked},
            {QStringLiteral("destructive"), item.destructive}};
}

QVariantMap ActionBarModel::buttonValue(const Button &button)
{
    return {{QStringLiteral("id"), button.id},
            {QStringLiteral("title"), button.title},
            {QStringLiteral("symbol"), button.symbol},
            {QStringLiteral("help"), button.help},
            {QStringLiteral("action"), button.action},
            {QStringLiteral("iconOnly"), button.iconOnly},
            {QStringLiteral("enabled"), button.enabled},
            {QStringLiteral("menu"), menuValues(button.menu)},
            {QStringLiteral("copyText"), button.copyText},
            {QStringLiteral("copyMenuTitle"), button.copyMenuTitle},
            {QStringLiteral("sharedItem"), button.sharedItem},
            {QStringLiteral("address"), button.address}};
}

QVariantList ActionBarModel::itemsValue() const
{
    QVariantList values;
    for (const Button &button : m_bar)
        values << buttonValue(button);
    return values;
}

// The same buttons by id. The map loses the bar's order, which itemsValue() keeps, and a second
// button with the same id would replace the first, so ids must differ within one bar.
QVariantMap ActionBarModel::buttonsValue() const
{
    QVariantMap values;
    for (const Button &button : m_bar)
        values.insert(button.id, buttonValue(button));
    return values;
}

QVariantList ActionBarModel::moreMenuValue() const
{
    return menuValues(m_more);
}

// Opens the record in `app`, or leaves the choice to the store when `app` is empty. A file or link
// goes through open(), the other kinds through openInEditor().
void ActionBarModel::openEditor(const ProjectRecord &record, const std::optional<ExternalApps::App> &app)
{
    RegistryStore *s = store();
    if (!s)
        return;
    if (isFileBar())
        s->open(record, app);
    else if (app)
        s->openInEditor(record, *app);
    else
        s->openInEditor(record);
}

// Carries out the action text of a button or menu row. The record is read anew, so the action
// works on the present state, not on that of the last refresh(). An unknown text does nothing, and
// neither does a known one without a store or record. No plain text starts with one of the
// prefixes, so the tests don't depend on their order; a new action has to keep to that.
void ActionBarModel::trigger(const QString &action)
{
    RegistryStore *s = store();
    const std::optional<ProjectRecord> found = record();
    if (!s || !found)
        return;
    const ProjectRecord &r = *found;

    if (action == kLaunch)
        emit launchRequested();
    else if (action == kOpenURL || action == kCopyAddress) {
        const ManagedRun *run = m_page->run();
        // The run may have ended or lost its address since the button was built.
        if (!run || !run->detectedURL())
            return;
        if (action == kOpenURL)
            emit openURLRequested(*run->detectedURL());
        else
            Clipboard::shared().setPlainText(run->detectedURL()->toString());
    } else if (action == kPhone) {
        // The popover shows the share it finds; opening here makes it
        // exist (or be replaced) before the popover looks.
        s->openPhoneShare(r);
        m_page->setProperty("showingPhone", true);
    }
    else if (action == kRevealFile)
        s->openFile(r);
    else if (action.startsWith(kFileSession)) {
        if (const std::optional<AskAI::Tool> tool = toolFromAction(action, kFileSession))
            s->startSession(r, *tool);
    } else if (action.startsWith(kContinue)) {
        if (const std::optional<AskAI::Tool> tool = toolFromAction(action, kContinue))
            s->newChatWithContext(r, *tool);
    } else if (action.startsWith(kResumeIn)) {
        const QString id = action.mid(kResumeIn.size());
        const std::optional<SessionEntry> primary = r.primarySession();
        // The terminals are listed anew and the id is looked up among them: one removed since the
        // menu was built matches nothing, and nothing is opened.
        for (const ExternalApps::App &terminal : ExternalApps::scriptTerminals()) {
            if (primary && terminal.id == id) {
                s->resumeInTerminal(*primary, r, std::nullopt, terminal);
                break;
            }
        }
    } else if (action == kNewChat)
        s->startNewChat(r);
    else if (action == kCopyResume) {
        // The primary session may be gone since the menu was built; then the clipboard is left as
        // it is.
        const std::optional<SessionEntry> primary = r.primarySession();
        if (const std::optional<QString> text = primary ? s->resumeCommand(*primary, r) : std::nullopt)
            Clipboard::shared().setPlainText(*text);
    } else if (action == kEditor)
        openEditor(r, std::nullopt);
    else if (action.startsWith(kEditorApp)) {
        const QString id = action.mid(kEditorApp.size());
        // As with the terminals, an editor that is no longer installed finds no match, and the
        // action ends quietly.
        for (const ExternalApps::App &app : ExternalApps::installedEditors()) {
            if (app.id == id) {
                openEditor(r, app);
                break;
            }
        }
    } else if (action == kEditorOther)
        emit chooseEditorRequested();
    else if (action == kTerminal)
        s->openInTerminal(r);
    else if (action == kShare)
        emit shareRequested();
    else if (action == kPreview)
        emit editFieldRequested(QStringLiteral("preview"));
    else if (action == kReveal)
        emit revealRequested();
    else if (action == kShortcut)
        emit shortcutRequested();
    else if (action == kRestart)
        s->restart(r);
    else if (action == kPort)
        m_page->setProperty("showingPort", true);
    else if (action == kLog)
        emit revealLogRequested();
    else if (action == kMoveIntoImlet)
        s->moveStartScriptIntoApp(r);
    else if (action == kEdit)
        emit editRequested();
    else if (action == kDelete)
        emit deleteRequested();
}

// The second half of the "Other…" row: trigger() sends chooseEditorRequested(), and the chosen
// path comes in here. An empty path or a missing record ends it before the choice is passed on.
void ActionBarModel::useCustomEditor(const QString &path)
{
    const std::optional<ProjectRecord> found = record();
    if (path.isEmpty() || !found)
        return;
    // A path that yields no app opens nothing; otherwise the record opens in that app at once.
    if (const std::optional<ExternalApps::App> app = ExternalApps::chooseCustomEditor(path))
        openEditor(*found, *app);
}

