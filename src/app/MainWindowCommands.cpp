/*
 * Connects the shared CommandBus to the main window: each command becomes a call on the
 * ContentViewState or on its store. The connections are made before a state is set, so the
 * handlers test m_state first and let the command drop when there is none. Payloads arrive as
 * QVariant and are read into an optional; a missing value either ends the command, as for an edit,
 * or gets a default, as for a step. The selection commands also need the projects page to be
 * showing.
 */
#include "MainWindowCommands.h"

#include "CommandBus.h"
#include "ContentViewState.h"
#include "QuickOpenModel.h"
#include "RegistryStore.h"
#include "UuidText.h"

#include <algorithm>

MainWindowCommands::MainWindowCommands(QObject *parent)
    : QObject(parent)
{
    CommandBus &bus = CommandBus::shared();
    // With `this` as the context the connection ends with this object, so the lambda cannot run on
    // a dead one. m_state is a QPointer and reads null once the state is destroyed.
    connect(&bus, &CommandBus::newProject, this, [this] {
        if (m_state)
            m_state->beginAdd();
    });
    // Whoever posts it has selected the imlet already.
    connect(&bus, &CommandBus::showProject, this, [this] {
        if (m_state)
            m_state->setPage(ImletPage::projects);
    });
    // The network page even without sharing, where it shows the projects;
    // with sharing, focused on the person named.
    connect(&bus, &CommandBus::showConnection, this, [this](const QVariant &object) {
        if (!m_state)
            return;
        // The focus is set before the page changes. A command that names nobody sets an empty
        // focus instead of keeping the last one.
        if (RegistryStore *store = m_state->store(); store && store->sharing())
            store->sharing()->setFocus(CommandBus::textObject(object).value_or(QString()));
        m_state->setPage(ImletPage::network);
    });
    connect(&bus, &CommandBus::editProject, this, [this](const QVariant &object) {
        if (const std::optional<QUuid> id = CommandBus::idObject(object); id && m_state)
            m_state->edit(uuidText(*id));
    });
    connect(&bus, &CommandBus::showPage, this, &MainWindowCommands::showPage);
    connect(&bus, &CommandBus::addWithURL, this, [this](const QVariant &object) {
        if (const std::optional<QUrl> url = CommandBus::urlObject(object); url && m_state)
            m_state->addDropped(*url);
    });
    connect(&bus, &CommandBus::addFromFolder, this, [this] {
        if (m_state)
            m_state->beginBulkAdd();
    });
    connect(&bus, &CommandBus::moveSelection, this, &MainWindowCommands::moveSelection);
    connect(&bus, &CommandBus::primaryOnSelection, this, &MainWindowCommands::primaryOnSelection);
    connect(&bus, &CommandBus::removeSelection, this, &MainWindowCommands::removeSelection);
}

void MainWindowCommands::setState(ContentViewState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void MainWindowCommands::showPage(const QVariant &object)
{
    if (!m_state)
        return;
    const QString page = CommandBus::textObject(object).value_or(QString());
    // Any other word, or none, ends in chooseImletSegment; the menu's "imlets" goes that way.
    if (page == u"gallery")
        m_state->setPage(ImletPage::gallery);
    else if (page == u"ports")
        m_state->setPage(ImletPage::ports);
    else
        m_state->chooseImletSegment();
}

void MainWindowCommands::moveSelection(const QVariant &object)
{
    if (!m_state || !m_state->store() || QuickOpenModel::anyShown() || m_state->page() != ImletPage::projects)
        return;
    const int step = CommandBus::stepObject(object).value_or(1);
    const QList<ProjectRecord> order = m_state->sidebarOrder();
    if (order.isEmpty())
        return;
    RegistryStore &store = *m_state->store();
    const auto found = std::find_if(order.begin(), order.end(),
                                    [&](const ProjectRecord &record) { return record.id == store.selectedID(); });
    qsizetype target;
    // With five records, the selection at index 3 and a step of 4, the sum 7 is clamped to 4.
    if (found != order.end())
        target = std::clamp<qsizetype>(qsizetype(found - order.begin()) + step, 0, order.size() - 1);
    else
        target = step < 1 ? order.size() - 1 : 0;
    store.setSelectedID(order[target].id);
}

void MainWindowCommands::primaryOnSelection()
{
    if (!m_state || !m_state->store() || QuickOpenModel::anyShown() || m_state->page() != ImletPage::projects)
        return;
    if (const std::optional<ProjectRecord> record = m_state->selectedProject())
        m_state->store()->primaryAction(*record);
}

void MainWindowCommands::removeSelection()
{
    if (!m_state || m_state->page() != ImletPage::projects)
        return;
    // Only the id is handed on, as text, and to the state, so no store is needed here as it is in
    // primaryOnSelection.
    if (const std::optional<ProjectRecord> record = m_state->selectedProject())
        m_state->requestRemove(uuidText(record->id));
}
