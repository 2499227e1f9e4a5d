/*
 * Feeds one sidebar section from the window's state and the store behind it. Signals from the
 * state, the store and its runs, as well as the age timer, lead to update(), which renews the
 * connections to runs, sets the timer and then calls refresh(). The records come from
 * currentRecords() and the values of each from rowValues(), both computed from the current state
 * on every call. A change of state or section goes through rebuild() first and update() after it.
 */
#include "SidebarSectionModel.h"

#include "ManagedRun.h"
#include "ProjectRow.h"
#include "RegistryStore.h"
#include "RunStateLook.h"
#include "UuidText.h"

namespace {

// Counts from the first to the last enumerator, so it holds only while the roles are consecutive
// and these two stay at the ends. A role added after LaunchEnabledRole would not be counted.
constexpr int kRoleCount = SidebarSectionModel::LaunchEnabledRole - SidebarSectionModel::IdRole + 1;

} // namespace

SidebarSectionModel::SidebarSectionModel(QObject *parent)
    : SidebarSectionModel(Section::others, parent)
{
}

SidebarSectionModel::SidebarSectionModel(Section section, QObject *parent)
    : RecordListModel(kRoleCount, parent)
    , m_section(section)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    // One minute, in milliseconds. The timer is only set up here; update() decides when it runs.
    m_ageTimer.setInterval(60 * 1000);
    connect(&m_ageTimer, &QTimer::timeout, this, &SidebarSectionModel::update);
}

void SidebarSectionModel::setState(ContentViewState *state)
{
    if (m_state == state)
        return;
    // Drops every connection from the old state to this object, so a state no longer shown can't
    // cause updates.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state) {
        // The store is switched before the update, so the update connects to the runs of the new
        // store rather than the old one.
        connect(m_state, &ContentViewState::storeChanged, this, [this] {
            followStore();
            update();
        });
        connect(m_state, &ContentViewState::listsChanged, this, &SidebarSectionModel::update);
        connect(m_state, &ContentViewState::selectionChanged, this, &SidebarSectionModel::update);
        connect(m_state, &ContentViewState::pageChanged, this, &SidebarSectionModel::update);
        connect(m_state, &ContentViewState::sidebarSortChanged, this, &SidebarSectionModel::update);
        // The QPointer is already null when destroyed arrives, so currentRecords() yields an empty
        // list for this rebuild.
        connect(m_state, &QObject::destroyed, this, &SidebarSectionModel::rebuild);
    }
    // The store must be followed before update(), which goes through the runs of m_store. The
    // rebuild alone would neither connect those runs nor set the age timer for the new state's
    // sort order.
    followStore();
    rebuild();
    update();
    emit stateChanged();
}

// Moves the store connections only when the store is a different one, so repeated calls don't
// connect the same signals twice. Without a state there is no store to follow, and the old one is
// let go.
void SidebarSectionModel::followStore()
{
    RegistryStore *store = m_state ? m_state->store() : nullptr;
    if (store != m_store) {
        if (m_store)
            disconnect(m_store, nullptr, this, nullptr);
        m_store = store;
        if (m_store) {
            // What the window's lists do not follow: a run's state and port,
            // the selection, copies running outside Imlet.
            connect(m_store, &RegistryStore::runChanged, this, &SidebarSectionModel::update);
            connect(m_store, &RegistryStore::activeLaunchIDsChanged, this, &SidebarSectionModel::update);
            connect(m_store, &RegistryStore::outsideRunsChanged, this, &SidebarSectionModel::update);
            connect(m_store, &RegistryStore::runsChanged, this, &SidebarSectionModel::update);
        }
    }
}

void SidebarSectionModel::setSection(Section section)
{
    if (section == m_section)
        return;
    m_section = section;
    rebuild();
    update();
    emit sectionChanged();
}

QString SidebarSectionModel::sectionText() const
{
    return m_section == Section::favorites ? QStringLiteral("favorites") : QStringLiteral("others");
}

// Text other than the two names is ignored: the section stays as it was and no signal is sent.
void SidebarSectionModel::setSectionText(const QString &text)
{
    if (text == QLatin1String("favorites"))
        setSection(Section::favorites);
    else if (text == QLatin1String("others"))
        setSection(Section::others);
}

// The clock must hold a callable, as rowValues() calls it for each row. The update is needed
// because the subtitles already worked out were told against the old clock.
void SidebarSectionModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
    update();
}

void SidebarSectionModel::update()
{
    // Runs come and go, so their signals are connected on each update. UniqueConnection turns
    // repeats into no-ops; it works for member functions but not for lambdas, so the slot has to
    // stay a method.
    if (m_store) {
        // A run turns from starting to live by itself, when its ready
        // deadline passes, without a change the store announces.
        for (ManagedRun *run : m_store->runs()) {
            connect(run, &ManagedRun::isStartingChanged, this, &SidebarSectionModel::update, Qt::UniqueConnection);
            connect(run, &ManagedRun::isStoppingChanged, this, &SidebarSectionModel::update, Qt::UniqueConnection);
        }
    }
    const bool ages = m_state && m_state->sidebarSort() == SidebarSort::lastOpened;
    // Started only when idle, since start() on a running timer begins the minute anew and frequent
    // updates could then keep it from ever firing. Under the other sort orders it is stopped.
    if (ages && !m_ageTimer.isActive())
        m_ageTimer.start();
    else if (!ages)
        m_ageTimer.stop();
    refresh();
}

// Being empty without a state or store also keeps rowValues() from being needed then, as that
// method dereferences both.
QList<ProjectRecord> SidebarSectionModel::currentRecords() const
{
    if (!m_state || !m_state->store())
        return {};
    return m_section == Section::favorites ? m_state->favoriteProjects() : m_state->otherProjects();
}

QList<QVariant> SidebarSectionModel::rowValues(const ProjectRecord &record) const
{
    const ProjectRow row = ProjectRow::make(record, *m_state->store(), m_state->page() == ImletPage::projects,
                                            m_state->sidebarSort());
    const std::optional<RunState> dot = row.dotState();
    const std::optional<ProjectRow::LaunchButton> launch = row.launchButton();
    return {
        uuidText(record.id),
        row.identity(),
        sectionText(),
        record.name,
        record.iconPath.value_or(QString()),
        record.initial(),
        record.hue(),
        record.isFavorite,
        row.favoriteHelp(),
        row.isSelected,
        RunStateLook::number(row.state),
        dot.has_value(),
        RunStateLook::number(dot.value_or(RunState::stopped)),
        row.dotOpacity(),
        row.subtitle(m_clock()).value_or(QString()),
        row.subtitleWarns(),
        launch.has_value(),
        launch ? launch->symbol : QString(),
        launch && launch->stops,
        launch ? launch->help : QString(),
        launch ? launch->accessibilityLabel : QString(),
        launch && launch->enabled,
    };
}

QHash<int, QByteArray> SidebarSectionModel::roleNames() const
{
    // These names are what QML delegates bind to, so renaming one here breaks the delegates that
    // use it.
    return {
        {IdRole, "imletID"},
        {IdentityRole, "rowKey"},
        {SectionRole, "section"},
        {NameRole, "name"},
        {IconPathRole, "iconPath"},
        {InitialRole, "initial"},
        {HueRole, "hue"},
        {FavoriteRole, "isFavorite"},
        {FavoriteHelpRole, "favoriteHelp"},
        {SelectedRole, "isSelected"},
        {RunStateRole, "runState"},
        {DotShownRole, "dotShown"},
        {DotStateRole, "dotState"},
        {DotOpacityRole, "dotOpacity"},
        {SubtitleRole, "subtitle"},
        {SubtitleWarnsRole, "subtitleWarns"},
        {HasLaunchRole, "hasLaunch"},
        {LaunchSymbolRole, "launchSymbol"},
        {LaunchStopsRole, "launchStops"},
        {LaunchHelpRole, "launchHelp"},
        {LaunchLabelRole, "launchLabel"},
        {LaunchEnabledRole, "launchEnabled"},
    };
}
