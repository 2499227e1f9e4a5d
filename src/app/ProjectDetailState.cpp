/*
 * Keeps the state behind one project's page by combining a copy of its record, its live run in the
 * store and the selected tab. Changes of the store or the id go through reread(), which refreshes
 * the record copy, the updated text and the content name, and through watchRun(), which makes
 * views ask for the run again. The run itself is not cached but looked up in the store on each
 * call. Commands from the shared bus end in setTab(), and appeared() starts the branch read on
 * another thread.
 */
#include "ProjectDetailState.h"

#include "CommandBus.h"
#include "ManagedRun.h"
#include "ProjectDetector.h"
#include "QmlValues.h"
#include "RegistryStore.h"
#include "RelativeTime.h"
#include "UuidText.h"
#include "XdgPaths.h"

#include <QFutureWatcher>
#include <QtConcurrent>

ProjectDetailState::ProjectDetailState(QObject *parent)
    : QObject(parent)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
    , m_branchReader([](const QString &folder) { return ProjectDetector::gitBranch(folder); })
{
    CommandBus &bus = CommandBus::shared();
    connect(&bus, &CommandBus::showOutput, this, &ProjectDetailState::onShowOutput);
    connect(&bus, &CommandBus::switchTab, this, &ProjectDetailState::onSwitchTab);
}

void ProjectDetailState::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        connect(m_store, &RegistryStore::projectsChanged, this, &ProjectDetailState::reread);
        connect(m_store, &RegistryStore::runsChanged, this, &ProjectDetailState::watchRun);
        connect(m_store, &RegistryStore::activeLaunchIDsChanged, this, &ProjectDetailState::watchRun);
        // runChanged comes for any run in the store, so other ids are filtered out here.
        connect(m_store, &RegistryStore::runChanged, this, [this](const QUuid &id) {
            if (id == m_id)
                emit runChanged();
        });
    }
    emit storeChanged();
    // The new store may hold a different record and run for the same id, so both are refreshed at
    // once rather than at its next signal.
    reread();
    watchRun();
}

void ProjectDetailState::setProjectID(const QUuid &id)
{
    if (m_id == id)
        return;
    m_id = id;
    reread();
    watchRun();
    // Sent even if reread() found no difference in the record, because projectID itself has
    // changed and shares this notifier.
    emit projectChanged();
}

QString ProjectDetailState::projectIDText() const
{
    return m_id.isNull() ? QString() : uuidText(m_id);
}

void ProjectDetailState::setProjectIDText(const QString &text)
{
    // Text that is no UUID parses to the null id, which leaves the page without a record.
    setProjectID(QUuid::fromString(text));
}

void ProjectDetailState::setShowOutput(bool show)
{
    if (m_showOutput == show)
        return;
    // Only stored here; the tab does not move until appeared() looks at the flag.
    m_showOutput = show;
    emit showOutputChanged();
}

void ProjectDetailState::setClock(Clock clock)
{
    m_clock = std::move(clock);
    refreshUpdatedText();
}

void ProjectDetailState::setBranchReader(BranchReader reader)
{
    m_branchReader = std::move(reader);
}

void ProjectDetailState::reread()
{
    std::optional<ProjectRecord> record;
    // Without a store or an id the record stays empty, so a project that is gone clears the page
    // the same way.
    if (m_store && !m_id.isNull())
        record = m_store->record(m_id);
    if (record != m_record) {
        m_record = std::move(record);
        emit projectChanged();
    }
    // Done even when the record is unchanged, since the relative time moves on with the clock.
    refreshUpdatedText();
    // Must come after the record is replaced: the new record may enable or disable the selected
    // tab, which changes the content without any change of tab.
    const QString content = this->content();
    if (content != m_content) {
        m_content = content;
        emit contentChanged();
    }
}

void ProjectDetailState::refreshUpdatedText()
{
    const QString text = m_record ? QStringLiteral("Updated ") + relativeTimeText(m_record->updatedDate(), m_clock())
                                  : QString();
    if (text == m_updatedText)
        return;
    m_updatedText = text;
    emit updatedTextChanged();
}

// The run's own state changes come through the store's runChanged; this
// covers a run that came, went or was replaced.
void ProjectDetailState::watchRun()
{
    emit runChanged();
}

QVariant ProjectDetailState::projectValue() const
{
    return QmlValues::record(m_record);
}

QString ProjectDetailState::name() const
{
    return m_record ? m_record->name : QString();
}

QString ProjectDetailState::source() const
{
    return m_record ? m_record->source : QString();
}

QString ProjectDetailState::summary() const
{
    return m_record ? m_record->summary : QString();
}

QString ProjectDetailState::projectPath() const
{
    return m_record ? m_record->projectPath : QString();
}

bool ProjectDetailState::isFavorite() const
{
    return m_record && m_record->isFavorite;
}

QString ProjectDetailState::favoriteHelp() const
{
    return isFavorite() ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites");
}

QString ProjectDetailState::iconPath() const
{
    return m_record ? m_record->iconPath.value_or(QString()) : QString();
}

QString ProjectDetailState::initial() const
{
    // Placeholders such as this keep the header's bindings valid while there is no record.
    return m_record ? m_record->initial() : QStringLiteral("?");
}

double ProjectDetailState::hue() const
{
    return m_record ? m_record->hue() : 0.0;
}

QString ProjectDetailState::primaryActionTitle() const
{
    if (!m_record)
        return QString();
    // A running project offers Stop whatever its record would offer otherwise.
    if (isRunning())
        return QStringLiteral("Stop");
    return m_record->primaryActionTitle();
}

QString ProjectDetailState::primaryActionSymbol() const
{
    if (!m_record)
        return QString();
    if (isRunning())
        return QStringLiteral("stop.fill");
    return m_record->primaryActionSymbol();
}

// The tool that made the imlet: its primary session's, or else the one its
// source names.
bool ProjectDetailState::canResume() const
{
    return m_record && m_store && m_store->canContinueSession(*m_record);
}

QString ProjectDetailState::toolTitle() const
{
    if (!m_record || m_record->projectPath.isEmpty())
        return QString();
    bool codex = false;
    // A primary session decides alone, even if the source names another tool. Only without one is
    // the source text searched, ignoring case; a source containing "ChatGPT" gives Codex, and
    // anything unrecognised gives Claude Code.
    if (const std::optional<SessionEntry> session = m_record->primarySession())
        codex = session->provider == QLatin1String("codex");
    else
        codex = m_record->source.contains(QLatin1String("codex"), Qt::CaseInsensitive)
            || m_record->source.contains(QLatin1String("chatgpt"), Qt::CaseInsensitive);
    return codex ? QStringLiteral("Codex") : QStringLiteral("Claude Code");
}

QString ProjectDetailState::sendErrorTitle() const
{
    const QString tool = toolTitle();
    return tool.isEmpty() ? QString() : QStringLiteral("Send Error to ") + tool;
}

QString ProjectDetailState::sendNotesTitle() const
{
    const QString tool = toolTitle();
    return tool.isEmpty() ? QString() : QStringLiteral("Send Notes to ") + tool;
}

ManagedRun *ProjectDetailState::run() const
{
    return m_store && !m_id.isNull() ? m_store->run(m_id) : nullptr;
}

bool ProjectDetailState::isRunning() const
{
    return m_store && !m_id.isNull() && m_store->isRunning(m_id);
}

RunState ProjectDetailState::runState() const
{
    // The leading :: picks the free function, which this method's own name would otherwise hide.
    return ::runState(run());
}

int ProjectDetailState::outputDotState() const
{
    return isRunning() ? int(runState()) : -1;
}

void ProjectDetailState::setTab(DetailTab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit tabChanged();
    // tabChanged does not imply contentChanged: going from the overview to an unavailable tab
    // moves the selection while the content stays "overview".
    const QString content = this->content();
    if (content != m_content) {
        m_content = content;
        emit contentChanged();
    }
}

void ProjectDetailState::setTabNumber(int number)
{
    // Matching against the known tabs keeps an arbitrary number from views from being cast to a
    // tab that does not exist.
    for (const DetailTab tab : DetailTabs::allCases()) {
        if (int(tab) == number)
            setTab(tab);
    }
}

bool ProjectDetailState::outputEnabled() const
{
    return m_record && m_record->isCommand();
}

bool ProjectDetailState::sessionsEnabled() const
{
    // An app has the tab even with no sessions yet; other categories get it once they have at
    // least one.
    return m_record && (m_record->category() == ImletCategory::app || !m_record->allSessions().isEmpty());
}

int ProjectDetailState::sessionCount() const
{
    return m_record ? int(m_record->allSessions().size()) : 0;
}

QList<DetailTab> ProjectDetailState::availableTabs() const
{
    QList<DetailTab> tabs{DetailTab::overview};
    if (outputEnabled())
        tabs << DetailTab::output;
    if (sessionsEnabled())
        tabs << DetailTab::sessions;
    return tabs;
}

QString ProjectDetailState::content() const
{
    if (m_tab == DetailTab::output && outputEnabled())
        return QStringLiteral("output");
    if (m_tab == DetailTab::sessions && sessionsEnabled())
        return QStringLiteral("sessions");
    return QStringLiteral("overview");
}

void ProjectDetailState::appeared()
{
    // The latch is set only when the flag is used, so later appearances leave the user's choice of
    // tab alone. The tab is selected even if output is not available; the content then stays on
    // the overview.
    if (m_showOutput && !m_appliedInitialTab) {
        m_appliedInitialTab = true;
        setTab(DetailTab::output);
    }
    if (!m_record || m_record->projectPath.isEmpty())
        return;
    // git's files may sit on a slow or network disk; the page draws first.
    const quint64 read = ++m_branchRead;
    const QString folder = XdgPaths::expandTilde(m_record->projectPath);
    // Owned by this object, so a page closed during the read takes the watcher along and the
    // callback does not run on a destroyed page.
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, read] {
        watcher->deleteLater();
        if (read != m_branchRead)
            return;
        // No branch becomes an empty string, which also clears one shown earlier.
        const QString branch = watcher->result().value_or(QString());
        if (branch == m_branch)
            return;
        m_branch = branch;
        emit branchChanged();
    });
    // Set after the connection is made, so that a read that ends quickly cannot finish unnoticed.
    // The reader and folder are copied into the task, which leaves it independent of later changes
    // here.
    watcher->setFuture(QtConcurrent::run(m_branchReader, folder));
}

void ProjectDetailState::toggleFavorite()
{
    if (m_store && m_record)
        m_store->toggleFavorite(*m_record);
}

void ProjectDetailState::launch()
{
    if (m_store && m_record)
        m_store->toggle(*m_record);
}

void ProjectDetailState::revealInFiles()
{
    if (m_store && m_record)
        m_store->revealInFinder(*m_record);
}

void ProjectDetailState::revealLog()
{
    // There must be a run, current or last, for its log to be shown.
    if (m_store && run())
        m_store->revealLog(m_id);
}

void ProjectDetailState::step(int by)
{
    const QList<DetailTab> tabs = availableTabs();
    if (tabs.size() < 2)
        return;
    // A selected tab that is not available has no position to step from, so the command does
    // nothing.
    const qsizetype index = tabs.indexOf(m_tab);
    if (index < 0)
        return;
    const qsizetype count = tabs.size();
    // The remainder of a negative number is negative in C++, hence the added count. With three
    // tabs, stepping -1 from index 0 gives (-1 + 3) % 3 = 2, the last tab; stepping 1 from index 2
    // gives 0.
    setTab(tabs[((index + by) % count + count) % count]);
}

void ProjectDetailState::onShowOutput(const QVariant &object)
{
    const std::optional<QUuid> id = CommandBus::idObject(object);
    // The bus is shared by the process, so a command that names another project, or no readable
    // id, is ignored. Unlike setTab(), this refuses to select an unavailable Output tab.
    if (!id || m_id.isNull() || *id != m_id || !outputEnabled())
        return;
    setTab(DetailTab::output);
}

void ProjectDetailState::onSwitchTab(const QVariant &object)
{
    // A command without a usable step moves one tab forward. It carries no id, so every live
    // instance of this state answers it.
    step(CommandBus::stepObject(object).value_or(1));
}
