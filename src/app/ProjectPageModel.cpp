/*
 * Turns the state of one project page into the texts, flags and lists that the page shows. Record,
 * run and branch are read through m_page on each call; what is kept between calls is mainly m_now,
 * m_envReport and m_portClash. Changes in the page, its store or its previews lead to refresh(),
 * which renews the env report, emits the signals and lets restartWatch() decide on the port watch.
 * One timer moves m_now and refreshes, a second looks for port clashes while the page is active.
 * The static functions work from their arguments, and the members of the same name feed them the
 * current state.
 */
#include "ProjectPageModel.h"

#include "DetailTab.h"
#include "Defaults.h"
#include "DesktopOpener.h"
#include "ManagedRun.h"
#include "OutputHighlight.h"
#include "OverviewLabels.h"
#include "PortKeeper.h"
#include "PortScanner.h"
#include "PreviewStore.h"
#include "QtWatchTimer.h"
#include "RegistryStore.h"
#include "RelativeTime.h"
#include "RunStateStyle.h"
#include "UuidText.h"
#include "XdgPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace {

// Counts characters as a reader sees them, so an "e" followed by a combining accent is one, where
// QString::size() would give two. toNextBoundary() returns -1 at the end, which stops the loop; an
// empty text gives 0.
int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// A path as the overview shows it: "~" expanded, then the home folder
// written "~" again, so a stored "~/x" and "/home/me/x" read the same.
QString shownPath(const QString &path)
{
    return PortScanner::withTilde(XdgPaths::expandTilde(path), QDir::homePath());
}

// An unset value becomes an invalid QVariant, which QML sees as undefined, so it can be told from
// a text that is set but empty.
QVariant optionalText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

}

ProjectPageModel::ProjectPageModel(QObject *parent)
    : QObject(parent)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    // Set at once, so that texts asked for before the first tick have a time to count from.
    m_now = m_clock();
    // The timers must exist before anything reaches restartWatch(), which calls m_watch without
    // testing it.
    setTimerMaker(QtWatchTimer::maker());
    // A new picture can change the answer of showsPreview(), which looks for the file on disk.
    // Pictures of other imlets are ignored.
    connect(&PreviewStore::shared(), &PreviewStore::versionsChanged, this, [this](const QUuid &id) {
        if (m_page && id == m_page->projectID())
            refresh();
    });
}

// Replaces both timers. The watch has to be started here when a key is set, because restartWatch()
// does nothing while the key stays the same and would leave the new timer idle.
void ProjectPageModel::setTimerMaker(const WatchTimerMaker &maker)
{
    m_refresh = maker();
    // Moves m_now forward even when nothing else happens, so that "Live · 4 min" and the session's
    // age go on counting.
    m_refresh->setCallback([this] {
        m_now = m_clock();
        refresh();
    });
    m_refresh->start(std::chrono::milliseconds(refreshInterval), true);
    m_watch = maker();
    m_watch->setCallback([this] { checkPortClash(); });
    // A running watch goes on with the new timer.
    if (!m_clashKey.isEmpty())
        m_watch->start(std::chrono::milliseconds(clashInterval), true);
}

// The old page is cut off first, or its changes would still refresh this one. The closing
// followStore() also refreshes when both pages share a store, so the new page's record is picked
// up either way.
void ProjectPageModel::setPageState(ProjectDetailState *state)
{
    if (m_page == state)
        return;
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = state;
    if (m_page) {
        connect(m_page, &ProjectDetailState::projectChanged, this, &ProjectPageModel::refresh);
        connect(m_page, &ProjectDetailState::runChanged, this, &ProjectPageModel::refresh);
        connect(m_page, &ProjectDetailState::branchChanged, this, &ProjectPageModel::refresh);
        connect(m_page, &ProjectDetailState::storeChanged, this, &ProjectPageModel::followStore);
    }
    emit pageStateChanged();
    followStore();
}

// The page can change its store while it stays the same page, so the store's signals are connected
// here and not in setPageState(). The connections move only when the store differs, which keeps
// one signal from calling refresh() twice; the refresh itself runs in both cases.
void ProjectPageModel::followStore()
{
    RegistryStore *current = m_page ? m_page->store() : nullptr;
    if (current != m_store) {
        if (m_store)
            disconnect(m_store, nullptr, this, nullptr);
        m_store = current;
        if (m_store) {
            connect(m_store, &RegistryStore::outsideRunsChanged, this, &ProjectPageModel::refresh);
            connect(m_store, &RegistryStore::feedbackNotesChanged, this, &ProjectPageModel::refresh);
        }
    }
    refresh();
}

// qFuzzyCompare() compares relative to the size of its arguments and is of no use around zero.
// Adding 1 to both sides lets a width of 0 equal another 0.
void ProjectPageModel::setPageWidth(double width)
{
    if (qFuzzyCompare(width + 1, m_pageWidth + 1))
        return;
    m_pageWidth = width;
    emit pageWidthChanged();
    emit layoutChanged();
}

void ProjectPageModel::setShowFullDescription(bool show)
{
    if (show == m_showFullDescription)
        return;
    m_showFullDescription = show;
    emit showFullDescriptionChanged();
    emit layoutChanged();
}

// Leaving the page empties the watch's key and stops its timer; coming back makes a new key, which
// checks the port straight away.
void ProjectPageModel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    restartWatch();
}

// Clearing the key makes restartWatch() see a change, so an active page asks the new lookup at
// once and not only at the next tick. An empty lookup means that the store is asked instead.
void ProjectPageModel::setHolderLookup(HolderLookup lookup)
{
    m_holderLookup = std::move(lookup);
    m_clashKey.clear();
    restartWatch();
}

// Only texts that count from m_now can change here, so the env report and the port watch are left
// alone.
void ProjectPageModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
    m_now = m_clock();
    emit changed();
}

// The report is stored before changed() goes out, because envHint() and envHelp() read the stored
// one when their bindings run. Without a shown failure it is emptied, so an old hint does not
// outlive its run.
void ProjectPageModel::refresh()
{
    // The check reads the project's files, so it runs once per change rather
    // than once per binding that shows its result.
    const std::optional<ProjectRecord> r = record();
    m_envReport = failureShown() && r && store() ? store()->envReport(*r) : std::nullopt;
    emit changed();
    emit layoutChanged();
    restartWatch();
}

// Empty without a page. A record in hand therefore also proves that m_page is set, which
// showsTiles() and tiles() rely on when they ask for the branch.
std::optional<ProjectRecord> ProjectPageModel::record() const
{
    return m_page ? m_page->record() : std::nullopt;
}

RegistryStore *ProjectPageModel::store() const
{
    return m_page ? m_page->store() : nullptr;
}

ManagedRun *ProjectPageModel::run() const
{
    return m_page ? m_page->run() : nullptr;
}

bool ProjectPageModel::isRunning() const
{
    return m_page && m_page->isRunning();
}

// Returns a copy, so callers may keep it after the store's table of outside runs has changed.
std::optional<OutsideRun> ProjectPageModel::outsideRun() const
{
    RegistryStore *s = store();
    if (!s || !m_page)
        return std::nullopt;
    const auto it = s->outsideRuns().constFind(m_page->projectID());
    if (it == s->outsideRuns().constEnd())
        return std::nullopt;
    return *it;
}

// Layout.

bool ProjectPageModel::isNarrow(double width)
{
    return width > 0 && width < narrowBelow;
}

// Width alone is not enough: without a session or activity there is nothing to fill a second
// column, and the page stays as it is. Here the limit itself counts as wide.
bool ProjectPageModel::isWide(double width, bool hasSession, bool hasActivity)
{
    return width >= wideFrom && (hasSession || hasActivity);
}

bool ProjectPageModel::wide() const
{
    const std::optional<ProjectRecord> r = record();
    return isWide(m_pageWidth, r && r->primarySession(), hasActivity());
}

// Documents and links return before the showPreviews setting is read, so that setting affects
// start scripts only; when it was never set it counts as on. A script then needs one of three
// things, tried in order: an address from the present run, a saved picture, or a port remembered
// from before.
bool ProjectPageModel::showsPreview() const
{
    const std::optional<ProjectRecord> r = record();
    if (!r)
        return false;
    switch (r->category()) {
    case ImletCategory::document:
    case ImletCategory::link:
        return true;
    case ImletCategory::app:
        break;
    }
    if (!r->isCommand())
        return false;
    if (!Defaults::shared().boolValue(QStringLiteral("showPreviews")).value_or(true))
        return false;
    const ManagedRun *current = run();
    if (isRunning() && current && current->detectedURL())
        return true;
    if (RegistryStore *s = store()) {
        if (QFileInfo::exists(s->previewsFolder() + u'/' + uuidText(r->id) + QStringLiteral(".png")))
            return true;
        if (s->rememberedPort(*r))
            return true;
    }
    return false;
}

// Has to agree with tiles(): these are the three cases in which that list has an entry. A new kind
// of tile needs its condition here as well, or it can stay hidden.
bool ProjectPageModel::showsTiles() const
{
    const std::optional<ProjectRecord> r = record();
    if (!r)
        return false;
    return r->isCommand() || !m_page->branch().isEmpty() || OverviewLabels::kindLabel(*r).has_value();
}

// Description.

bool ProjectPageModel::collapses(const QString &summary)
{
    // A text of exactly summaryLimit characters is still shown whole; one more makes it fold on a
    // narrow page.
    return graphemeCount(summary) > summaryLimit;
}

QString ProjectPageModel::summary() const
{
    const std::optional<ProjectRecord> r = record();
    return r ? r->summary : QString();
}

// The button's own condition leaves out m_showFullDescription, so the button stays after unfolding
// and can fold the text again.
bool ProjectPageModel::descriptionCollapsed() const
{
    return showsMoreButton() && !m_showFullDescription;
}

bool ProjectPageModel::showsMoreButton() const
{
    return narrow() && collapses(summary());
}

void ProjectPageModel::toggleDescription()
{
    setShowFullDescription(!m_showFullDescription);
}

// Banners.

QString ProjectPageModel::folderMissingText(const QString &projectPath)
{
    return QStringLiteral("Nothing is at ") + shownPath(projectPath)
        + QStringLiteral(" anymore. If the project moved, point Imlet to its new folder.");
}

// With no known starter and port 5173 this begins "Started in a terminal or by an AI tool on
// :5173."; a known one is named after "from".
QString ProjectPageModel::outsideText(const OutsideRun &run)
{
    const QString from = run.startedFrom ? QStringLiteral("from ") + *run.startedFrom
                                         : QStringLiteral("in a terminal or by an AI tool");
    return QStringLiteral("Started ") + from + QStringLiteral(" on :") + QString::number(run.port)
        + QStringLiteral(". Imlet can't show its output until it runs here.");
}

bool ProjectPageModel::folderMissing() const
{
    const std::optional<ProjectRecord> r = record();
    return r && store() && store()->isFolderMissing(*r);
}

QString ProjectPageModel::folderMissingText() const
{
    const std::optional<ProjectRecord> r = record();
    return r ? folderMissingText(r->projectPath) : QString();
}

// A run started here wins: while it is going, an outside run on record is not announced.
bool ProjectPageModel::outsideShown() const
{
    return !isRunning() && outsideRun().has_value();
}

QString ProjectPageModel::outsideText() const
{
    const std::optional<OutsideRun> outside = outsideRun();
    return outside ? outsideText(*outside) : QString();
}

bool ProjectPageModel::failureShown() const
{
    return ::runState(run()) == RunState::failed;
}

// Empty unless the run has failed, so output of a live or cleanly ended run is not searched for a
// reason.
QString ProjectPageModel::failureReason() const
{
    const ManagedRun *current = run();
    if (!failureShown() || !current)
        return QString();
    return OutputHighlight::failureReason(current->outputWithoutClosingLine(), current->exitStatus());
}

// Reads the report that refresh() stored and does not look at the files itself, so it is only as
// recent as the last refresh.
QString ProjectPageModel::envHint() const
{
    return m_envReport ? m_envReport->message() : QString();
}

QString ProjectPageModel::envHelp() const
{
    if (!m_envReport)
        return QString();
    return QStringLiteral("Imlet compared the setting names in ") + m_envReport->example
        + QStringLiteral(" with the project's .env files. It never reads or sends the values.");
}

// Without a project folder the offer stays hidden, even though the failure itself is shown.
bool ProjectPageModel::sendErrorShown() const
{
    const std::optional<ProjectRecord> r = record();
    return failureShown() && r && !r->projectPath.isEmpty();
}

bool ProjectPageModel::canResume() const
{
    const std::optional<ProjectRecord> r = record();
    return r && store() && store()->canContinueSession(*r);
}

// Invalid and empty addresses are dropped here, so callers such as openOutside() need no test of
// their own.
void ProjectPageModel::openURL(const QUrl &url)
{
    if (url.isValid() && !url.isEmpty())
        DesktopOpener::shared().openUrl(url);
}

void ProjectPageModel::addToAppMenu()
{
    if (const std::optional<ProjectRecord> r = record(); r && store())
        store()->addToDock(*r, true);
}

void ProjectPageModel::relink()
{
    if (const std::optional<ProjectRecord> r = record(); r && store())
        store()->askRelink(*r);
}

void ProjectPageModel::openOutside()
{
    if (const std::optional<OutsideRun> outside = outsideRun())
        openURL(QUrl(outside->url()));
}

void ProjectPageModel::stopOutside(bool thenStart)
{
    if (const std::optional<ProjectRecord> r = record(); r && store())
        store()->stopOutsideRun(*r, thenStart);
}

void ProjectPageModel::showOutput()
{
    if (m_page)
        m_page->setTab(DetailTab::output);
}

// Does nothing while the sessions tab is disabled, so the page cannot be switched to a tab that is
// not on offer.
void ProjectPageModel::showSessions()
{
    if (m_page && m_page->sessionsEnabled())
        m_page->setTab(DetailTab::sessions);
}

// Tiles.

ProjectPageModel::RunFacts ProjectPageModel::facts(const ManagedRun *run, bool isRunning)
{
    RunFacts facts;
    facts.isRunning = isRunning;
    if (!run)
        return facts;
    facts.hasRun = true;
    facts.state = ::runState(run);
    facts.startedAt = run->startedAt();
    facts.exitStatus = run->exitStatus();
    facts.listeningPorts = run->listeningPorts();
    if (const std::optional<QUrl> url = run->detectedURL(); url && url->port() > 0)
        facts.detectedPort = url->port();
    facts.processGroup = run->processGroup();
    return facts;
}

// A missing run reads as stopped, and a failure without an exit status as plain "Failed". For a
// live run, 59 seconds give "just now", 60 minutes "1 h 0 min" and 125 minutes "2 h 5 min".
QString ProjectPageModel::statusText(const RunFacts &run, const QDateTime &now)
{
    if (!run.hasRun)
        return title(RunState::stopped);
    switch (run.state) {
    case RunState::failed:
        return run.exitStatus ? QStringLiteral("Exited with status %1").arg(*run.exitStatus) : QStringLiteral("Failed");
    case RunState::live: {
        // Whole minutes, cut toward zero; a clock that went back reads as
        // just now rather than as negative minutes.
        const qint64 minutes = run.startedAt.secsTo(now) / 60;
        if (minutes < 1)
            return QStringLiteral("Live · just now");
        if (minutes >= 60)
            return QStringLiteral("Live · %1 h %2 min").arg(minutes / 60).arg(minutes % 60);
        return QStringLiteral("Live · %1 min").arg(minutes);
    }
    default:
        return title(run.state);
    }
}

// Ports in use come first, then the preferred one, then the remembered one. A stopped project that
// prefers 5173 shows "5173 next start" and a starting one "5173…"; with no preference, a stopped
// project last seen on 3000 shows "last 3000".
QString ProjectPageModel::portText(const RunFacts &run, std::optional<int> preferredPort,
                                   std::optional<int> rememberedPort)
{
    if (run.isRunning && !run.listeningPorts.isEmpty()) {
        // A run may listen on several ports, and the one in its detected address is the likeliest
        // to interest the user; it counts only if it is really being listened on. With ports 9229
        // and 3000, a detected 3000 and a preferred 5173, the tile reads "3000 · asked 5173".
        int shown = run.listeningPorts.first();
        if (run.detectedPort && run.listeningPorts.contains(*run.detectedPort))
            shown = *run.detectedPort;
        if (preferredPort && *preferredPort != shown)
            return QStringLiteral("%1 · asked %2").arg(shown).arg(*preferredPort);
        return QString::number(shown);
    }
    if (preferredPort)
        return QString::number(*preferredPort) + (run.isRunning ? QStringLiteral("…") : QStringLiteral(" next start"));
    if (run.isRunning)
        return rememberedPort ? QStringLiteral("…") : QStringLiteral("—");
    return rememberedPort ? QStringLiteral("last %1").arg(*rememberedPort) : QStringLiteral("—");
}

// A start script gives Status, Port, Branch, Process; another imlet with a kind label gives Type,
// Last opened, Added, Branch. An empty branch is left out. With neither a script, a label nor a
// branch the list is empty.
QList<ProjectPageModel::Tile> ProjectPageModel::tiles(const ProjectRecord &record, const RunFacts &run,
                                                      const QString &branch, std::optional<int> rememberedPort,
                                                      const QDateTime &now)
{
    QList<Tile> tiles;
    if (record.isCommand()) {
        tiles << Tile{QStringLiteral("status"), QStringLiteral("Status"), statusText(run, now), false};
        tiles << Tile{QStringLiteral("port"), QStringLiteral("Port"),
                      portText(run, PortKeeper::preferredPort(record), rememberedPort), true};
    } else if (const std::optional<QString> kind = OverviewLabels::kindLabel(record)) {
        tiles << Tile{QStringLiteral("text"), QStringLiteral("Type"), *kind, false};
        tiles << Tile{QStringLiteral("text"), QStringLiteral("Last opened"),
                      OverviewLabels::lastOpenedLabel(record, now), false};
        tiles << Tile{QStringLiteral("text"), QStringLiteral("Added"), OverviewLabels::addedLabel(record), false};
    }
    if (!branch.isEmpty())
        tiles << Tile{QStringLiteral("text"), QStringLiteral("Branch"), branch, true};
    // Tested a second time because the branch tile belongs between the port and the process.
    if (record.isCommand()) {
        const QString process = run.isRunning ? QStringLiteral("PID %1").arg(run.hasRun ? run.processGroup : 0)
                                              : QStringLiteral("—");
        tiles << Tile{QStringLiteral("text"), QStringLiteral("Process"), process, true};
    }
    return tiles;
}

QList<ProjectPageModel::Tile> ProjectPageModel::tiles() const
{
    const std::optional<ProjectRecord> r = record();
    if (!r)
        return {};
    const std::optional<int> remembered = store() ? store()->rememberedPort(*r) : std::nullopt;
    // Uses m_now and not the clock, so that the texts of one pass count from the same moment.
    return tiles(*r, facts(run(), isRunning()), m_page->branch(), remembered, m_now);
}

// Keyed by title, so titles must differ within one list; a second tile with the same title would
// replace the first.
QVariantMap ProjectPageModel::tileTexts() const
{
    QVariantMap texts;
    for (const Tile &tile : tiles())
        texts.insert(tile.title, tile.text);
    return texts;
}

int ProjectPageModel::runStateNumber() const
{
    return int(::runState(run()));
}

// Information fields.

QList<ProjectPageModel::InfoField> ProjectPageModel::infoFields(const ProjectRecord &record)
{
    QList<InfoField> fields;
    if (!record.projectPath.isEmpty())
        fields << InfoField{QStringLiteral("folder"), QStringLiteral("Core files"), shownPath(record.projectPath),
                            record.projectPath, record.projectPath, false};

    const LaunchKind kind = record.launch.kind;
    const QString &target = record.launch.target;
    QString value;
    if (kind == LaunchKind::none) {
        value = QStringLiteral("Not configured");
    } else if (kind == LaunchKind::url) {
        value = target;
    } else {
        // Both paths are expanded before they are compared, so a target stored as
        // "~/site/run.command" is found inside "/home/me/site" and shown as "run.command". The
        // added slash keeps "/home/me/site2/run.command" from passing as part of "/home/me/site";
        // such a target is shown in full with "~".
        const QString expanded = XdgPaths::expandTilde(target);
        const QString folder = XdgPaths::expandTilde(record.projectPath);
        if (!folder.isEmpty() && expanded.startsWith(folder + u'/'))
            value = expanded.mid(folder.size() + 1);
        else
            value = PortScanner::withTilde(expanded, QDir::homePath());
    }
    // Only a script or a file can be revealed. A web link and a folder can still be copied, and an
    // imlet without a target offers neither.
    const bool reveals = kind == LaunchKind::command || kind == LaunchKind::file;
    fields << InfoField{symbolName(kind), QStringLiteral("Launches"), value,
                        kind == LaunchKind::none ? std::nullopt : std::optional<QString>(target),
                        reveals ? std::optional<QString>(target) : std::nullopt, false};

    if (record.session)
        fields << InfoField{symbolName(record.session->provider),
                            displayName(record.session->provider) + QStringLiteral(" session"),
                            record.session->sessionID, record.session->sessionID, std::nullopt, false};
    else
        fields << InfoField{QStringLiteral("hand.point.up.left"), QStringLiteral("Session"),
                            QStringLiteral("Manually added"), std::nullopt, std::nullopt, true};
    return fields;
}

QList<ProjectPageModel::InfoField> ProjectPageModel::infoFields() const
{
    const std::optional<ProjectRecord> r = record();
    return r ? infoFields(*r) : QList<InfoField>();
}

// Unset `copies` and `reveals` are still in the map, as invalid values, so the QML side finds the
// same keys in each entry.
QVariantList ProjectPageModel::infoFieldsForQml() const
{
    QVariantList list;
    for (const InfoField &field : infoFields())
        list << QVariantMap{{QStringLiteral("icon"), field.icon},
                            {QStringLiteral("title"), field.title},
                            {QStringLiteral("value"), field.value},
                            {QStringLiteral("copies"), optionalText(field.copies)},
                            {QStringLiteral("reveals"), optionalText(field.reveals)},
                            {QStringLiteral("plainValue"), field.plainValue}};
    return list;
}

// Session card.

QString ProjectPageModel::sessionDetail(const SessionEntry &session)
{
    QStringList parts{session.providerName()};
    if (session.branch && !session.branch->isEmpty())
        parts << *session.branch;
    if (session.commit) {
        QString commit = session.commit->left(7);
        if (session.dirty.value_or(false))
            commit += QStringLiteral(" + changes not yet committed");
        parts << commit;
    }
    return parts.join(QStringLiteral(" · "));
}

bool ProjectPageModel::hasSessionCard() const
{
    const std::optional<ProjectRecord> r = record();
    return r && r->primarySession();
}

// Counts from m_now, so the age moves on with the refresh timer.
QString ProjectPageModel::sessionWhen() const
{
    const std::optional<ProjectRecord> r = record();
    const std::optional<SessionEntry> session = r ? r->primarySession() : std::nullopt;
    return session ? relativeTimeText(session->updatedDate(), m_now) : QString();
}

QString ProjectPageModel::sessionSummary() const
{
    const std::optional<ProjectRecord> r = record();
    const std::optional<SessionEntry> session = r ? r->primarySession() : std::nullopt;
    if (!session)
        return QString();
    // A session without a summary still gets a heading; an empty result is kept for having no
    // session at all.
    return session->summary.isEmpty() ? QStringLiteral("Latest session") : session->summary;
}

QString ProjectPageModel::sessionDetail() const
{
    const std::optional<ProjectRecord> r = record();
    const std::optional<SessionEntry> session = r ? r->primarySession() : std::nullopt;
    return session ? sessionDetail(*session) : QString();
}

// Preview.

QString ProjectPageModel::previewKind() const
{
    const std::optional<ProjectRecord> r = record();
    return r ? rawValue(r->category()).toLower() : QString();
}

// Empty unless the project runs here and an address was detected. The preview may be shown all the
// same, from a saved picture or a remembered port, so an empty address is an ordinary case.
QUrl ProjectPageModel::previewAddress() const
{
    const ManagedRun *current = run();
    if (!isRunning() || !current || !current->detectedURL())
        return QUrl();
    return *current->detectedURL();
}

// The port watch.

QString ProjectPageModel::clashKey(const ProjectRecord &record, bool isRunning)
{
    return uuidText(record.id) + u'-' + (isRunning ? QStringLiteral("true") : QStringLiteral("false")) + u'-'
        + QString::number(record.preferredPort.value_or(0));
}

// Called on each refresh, so the key comparison is what keeps ordinary changes from asking for the
// port's holder again and again. An inactive page or a missing record gives an empty key, which
// stops the timer but leaves the last m_portClash in place.
void ProjectPageModel::restartWatch()
{
    const std::optional<ProjectRecord> r = record();
    const QString key = r && m_active ? clashKey(*r, isRunning()) : QString();
    if (key == m_clashKey)
        return;
    // Stored before the check, because checkPortClash() emits signals: if a listener leads back
    // here, the key already matches and the call ends.
    m_clashKey = key;
    m_watch->stop();
    if (key.isEmpty())
        return;
    checkPortClash();
    m_watch->start(std::chrono::milliseconds(clashInterval), true);
}

// The candidate stays empty unless a stopped start script has a port and somebody holds it, so a
// project that started or a port that was freed clears the earlier clash. The remembered port is
// asked about only when none is preferred.
void ProjectPageModel::checkPortClash()
{
    std::optional<PortClash> candidate;
    const std::optional<ProjectRecord> r = record();
    if (r && r->isCommand() && !isRunning() && store()) {
        std::optional<int> port = PortKeeper::preferredPort(*r);
        if (!port)
            port = store()->rememberedPort(*r);
        if (port) {
            // The one place the watch asks who holds a port, so a cached
            // scan can stand in for the live one.
            const std::optional<QString> holder = m_holderLookup ? m_holderLookup(*port, r->id)
                                                                 : store()->portHolderDescription(*port, r->id);
            if (holder)
                candidate = PortClash{*port, *holder};
        }
    }
    // The same clash found again emits nothing, so the repeated checks do not redraw the page.
    if (candidate == m_portClash)
        return;
    m_portClash = candidate;
    emit portClashChanged();
    emit changed();
}

// Tests the record and the run anew, since m_portClash is only as recent as the last check; a
// project that has just started hides the banner without waiting for the next one.
bool ProjectPageModel::clashShown() const
{
    const std::optional<ProjectRecord> r = record();
    return m_portClash && r && r->isCommand() && !isRunning();
}

QString ProjectPageModel::clashText() const
{
    return m_portClash ? QStringLiteral("Port %1 is in use by %2").arg(m_portClash->port).arg(m_portClash->holder)
                       : QString();
}

// Has the store work out the conflict afresh and does not reuse m_portClash, which may date from
// an earlier check.
void ProjectPageModel::reviewPortClash()
{
    const std::optional<ProjectRecord> r = record();
    if (!r || !store())
        return;
    store()->setPortConflict(store()->portConflict(*r));
}
