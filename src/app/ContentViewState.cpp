/*
 * Keeps the main view's state: the page shown, the search and sort behind the sidebar's lists, the
 * selection, and the one sheet or alert presented. A request for a sheet records a wish, as a flag
 * or id here or a value in the store, and updatePresentation then chooses which wish to show; the
 * others wait. dismiss withdraws the shown wish and lets the next one come up. Page and sort are
 * saved in Defaults, while projects, runs and sharing belong to the store, whose signals setUp
 * turns into this object's broader ones. Until a store is set, the lists are empty and nothing is
 * presented.
 */
#include "ContentViewState.h"

#include "Clipboard.h"
#include "ConnectionStore.h"
#include "Defaults.h"
#include "ImletSearch.h"
#include "ManagedRun.h"
#include "ProjectDetector.h"
#include "QmlValues.h"
#include "RegistryStore.h"
#include "UuidText.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace {

std::optional<QUuid> idFrom(const QString &text)
{
    // QUuid turns malformed text into the null id, so bad text and a null id are refused by the
    // same test.
    const QUuid id(text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

} // namespace

const QStringList &ContentViewState::presentationOrder()
{
    // The order is the priority when several sheets are wanted and none is shown. A kind must be
    // in this list to be presented at all, and its name must match the ones tested in wants() and
    // dismiss().
    static const QStringList order{
        QStringLiteral("editor"),          QStringLiteral("dockGuide"),          QStringLiteral("add"),
        QStringLiteral("error"),           QStringLiteral("portConflict"),       QStringLiteral("leftovers"),
        QStringLiteral("removeConfirmation"), QStringLiteral("firstRun"),        QStringLiteral("terminalQuestion"),
        QStringLiteral("feedback"),        QStringLiteral("bulkAdd"),            QStringLiteral("share"),
        QStringLiteral("invite"),          QStringLiteral("lostAccess"),         QStringLiteral("chatLink"),
        QStringLiteral("addTeammate"),
    };
    return order;
}

ContentViewState::ContentViewState(QObject *parent)
    : QObject(parent)
{
    // Hears each change of the saved sort, whoever made it. That is why setSidebarSortText writes
    // the value without a signal of its own. A new sort also reorders the lists, hence the second
    // signal.
    connect(&Defaults::shared(), &Defaults::valueChanged, this, [this](const QString &key) {
        if (key == SidebarSorts::defaultsKey) {
            emit sidebarSortChanged();
            emit listsChanged();
        }
    });
}

void ContentViewState::setStore(RegistryStore *store)
{
    setUp(store);
}

void ContentViewState::setUp(RegistryStore *store, std::optional<ImletPage> initialPage, bool prefersGallery)
{
    // Setting the store already held does nothing, so the initial page counts just when the store
    // really changes.
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    // The sharing center is an object of its own, so cutting the store's connections leaves this
    // one standing; it has to be cut separately.
    if (m_promptCenter)
        disconnect(m_promptCenter, nullptr, this, nullptr);
    m_promptCenter = nullptr;
    m_store = store;

    if (initialPage) {
        // Assigned directly here and below, not through setPage, so opening a window on a given
        // page does not replace the saved one.
        m_page = *initialPage;
    } else {
        const auto stored =
            ImletPages::fromRawValue(Defaults::shared().stringValue(QString(lastPageKey)).value_or(QString()));
        // The network page is never restored. If it was the last one saved, the start page is
        // chosen as if nothing had been saved: the gallery when preferred, else the projects.
        if (stored && *stored != ImletPage::network)
            m_page = *stored;
        else
            m_page = prefersGallery ? ImletPage::gallery : ImletPage::projects;
    }

    if (m_store) {
        const auto listsMoved = [this] { emit listsChanged(); };
        connect(m_store, &RegistryStore::projectsChanged, this, listsMoved);
        connect(m_store, &RegistryStore::runsChanged, this, listsMoved);
        // A run that finds its port can change what a search for the port
        // finds.
        connect(m_store, &RegistryStore::runChanged, this, listsMoved);
        // The selection's name, record and running state are worked out from the store on demand,
        // so changes to projects and runs count as selection changes, not just a new selected id.
        connect(m_store, &RegistryStore::projectsChanged, this, &ContentViewState::selectionChanged);
        connect(m_store, &RegistryStore::selectedIDChanged, this, &ContentViewState::selectionChanged);
        connect(m_store, &RegistryStore::runChanged, this, &ContentViewState::selectionChanged);
        connect(m_store, &RegistryStore::runsChanged, this, &ContentViewState::selectionChanged);
        // Each of these store values stands for a possible sheet, and a change may add a wish or
        // withdraw the one on show.
        for (auto signal : {&RegistryStore::errorMessageChanged, &RegistryStore::dockGuideChanged,
                            &RegistryStore::portConflictChanged, &RegistryStore::leftoversChanged,
                            &RegistryStore::terminalQuestionChanged})
            connect(m_store, signal, this, &ContentViewState::updatePresentation);
        // The invite popup shows while the center's prompt holds an invite.
        const auto followPrompt = [this] {
            // The store may have exchanged its center, so the former one is let go before the new
            // one is followed. Without this, repeated calls would also connect the same center
            // twice.
            if (m_promptCenter)
                disconnect(m_promptCenter, &SharingCenter::promptChanged, this, nullptr);
            m_promptCenter = m_store ? m_store->sharing() : nullptr;
            if (m_promptCenter)
                connect(m_promptCenter, &SharingCenter::promptChanged, this, &ContentViewState::updatePresentation);
            updatePresentation();
        };
        connect(m_store, &RegistryStore::sharingCenterChanged, this, followPrompt);
        // Called once by hand, since the signal tells of later changes and the store may already
        // have a center with a prompt.
        followPrompt();
        // A record removed elsewhere takes its editor and share sheet with it.
        connect(m_store, &RegistryStore::imletsRemoved, this, [this](const QList<QUuid> &ids) {
            // The confirmation is wanted as long as an id is set, without a look at the record, so
            // the id must be cleared here. The editor, share and chat link wishes look up their
            // record in wants() and lapse by themselves.
            if (m_removing && ids.contains(*m_removing))
                m_removing.reset();
            updatePresentation();
        });
    }
    // Sent after the page is chosen and the connections are made, so a listener that reads back
    // finds the new state complete.
    emit storeChanged();
    emit pageChanged();
    emit listsChanged();
    emit selectionChanged();
    updatePresentation();
}

void ContentViewState::setPage(ImletPage page)
{
    if (page == m_page)
        return;
    m_page = page;
    // The network page is saved like any other; it is setUp that passes over it at the next start.
    Defaults::shared().setValue(QString(lastPageKey), ImletPages::rawValue(page));
    emit pageChanged();
}

QString ContentViewState::pageText() const
{
    return ImletPages::rawValue(m_page);
}

void ContentViewState::setPageText(const QString &text)
{
    // Text that names no page is ignored and the current page stays.
    if (const auto page = ImletPages::fromRawValue(text))
        setPage(*page);
}

void ContentViewState::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    emit searchChanged();
    emit listsChanged();
}

void ContentViewState::setSearchActive(bool active)
{
    if (active == m_searchActive)
        return;
    m_searchActive = active;
    emit searchActiveChanged();
}

SidebarSort ContentViewState::sidebarSort() const
{
    return SidebarSorts::current();
}

QString ContentViewState::sidebarSortText() const
{
    return SidebarSorts::rawValue(sidebarSort());
}

void ContentViewState::setSidebarSortText(const QString &text)
{
    // Unknown text is not saved, so it cannot replace a valid sort. The signals follow from the
    // Defaults connection made in the constructor.
    if (SidebarSorts::fromRawValue(text))
        Defaults::shared().setValue(QString(SidebarSorts::defaultsKey), text);
}

QList<ProjectRecord> ContentViewState::visibleProjects() const
{
    if (!m_store)
        return {};
    QList<ProjectRecord> visible;
    if (m_search.isEmpty()) {
        visible = m_store->projects();
    } else {
        for (const ProjectRecord &record : m_store->projects()) {
            // A project without a run is matched with an empty list of ports. A running one can
            // also be found by a port it listens on, such as 3000.
            const ManagedRun *run = m_store->run(record.id);
            if (ImletSearch::matches(record, m_search, run ? run->listeningPorts() : QList<int>()))
                visible << record;
        }
    }
    // Sorted last, so the lists built from this one inherit the order.
    return sortImlets(visible, sidebarSort());
}

QList<ProjectRecord> ContentViewState::favoriteProjects() const
{
    QList<ProjectRecord> result;
    for (const ProjectRecord &record : visibleProjects()) {
        if (record.isFavorite)
            result << record;
    }
    return result;
}

QList<ProjectRecord> ContentViewState::otherProjects() const
{
    QList<ProjectRecord> result;
    for (const ProjectRecord &record : visibleProjects()) {
        if (!record.isFavorite)
            result << record;
    }
    return result;
}

QList<ProjectRecord> ContentViewState::sidebarOrder() const
{
    // Every visible project is in exactly one half, and each half keeps the sort. If the sort
    // gives A, B, C, D with B and D as favorites, the sidebar reads B, D, A, C.
    return favoriteProjects() + otherProjects();
}

std::optional<ProjectRecord> ContentViewState::selectedProject() const
{
    // The store's selected id may have no record; the lookup then comes back empty and counts as
    // no selection.
    if (!m_store || !m_store->selectedID())
        return std::nullopt;
    return m_store->record(*m_store->selectedID());
}

QString ContentViewState::selectedIDText() const
{
    const auto selected = selectedProject();
    return selected ? uuidText(selected->id) : QString();
}

QString ContentViewState::selectedName() const
{
    const auto selected = selectedProject();
    return selected ? selected->name : QString();
}

QString ContentViewState::pickerTitle() const
{
    const auto selected = selectedProject();
    return selected ? selected->name : QStringLiteral("Imlet");
}

QVariant ContentViewState::selectedProjectValue() const
{
    return QmlValues::record(selectedProject());
}

bool ContentViewState::selectedRunning() const
{
    const auto selected = selectedProject();
    // A selected project implies a store, so m_store needs no test of its own here.
    return selected && m_store->isRunning(selected->id);
}

void ContentViewState::show(const QString &id)
{
    if (const auto parsed = idFrom(id))
        show(*parsed);
}

void ContentViewState::show(const QUuid &id)
{
    // Selected before the page turns, so the projects page comes up with this project already
    // chosen.
    if (m_store)
        m_store->setSelectedID(id);
    setPage(ImletPage::projects);
}

void ContentViewState::edit(const QString &id, const QString &focus)
{
    const auto parsed = idFrom(id);
    // Malformed ids and ids without a record stop here, before the selection or the page is
    // touched.
    if (!parsed || !m_store || !m_store->record(*parsed))
        return;
    m_store->setSelectedID(*parsed);
    setPage(ImletPage::projects);
    // Set before updatePresentation, whose signal may open the editor at once and have it read the
    // focus. If another sheet is on show, both values wait with the wish.
    m_editFocus = focus;
    m_editing = parsed;
    updatePresentation();
}

void ContentViewState::share(const QString &id)
{
    const auto parsed = idFrom(id);
    if (!parsed || !m_store || !m_store->record(*parsed))
        return;
    m_sharing = parsed;
    updatePresentation();
}

void ContentViewState::sendFeedback(const QString &receivedID)
{
    const SharingCenter *center = m_store ? m_store->sharing() : nullptr;
    if (!center || !center->connections())
        return;
    const QList<ReceivedImlet> received = center->connections()->received();
    // The item must be among those received at the time of the request. Later, wants() asks just
    // for the id and a sharing center.
    if (std::none_of(received.cbegin(), received.cend(),
                     [&](const ReceivedImlet &item) { return item.id() == receivedID; }))
        return;
    m_feedbackFor = receivedID;
    updatePresentation();
}

void ContentViewState::addChatLink(const QString &id)
{
    const auto parsed = idFrom(id);
    if (!parsed || !m_store || !m_store->record(*parsed))
        return;
    m_chatLinking = parsed;
    updatePresentation();
}

void ContentViewState::beginAdd()
{
    if (!m_store)
        return;
    Defaults &defaults = Defaults::shared();
    const bool shownWelcome = defaults.boolValue(QString(didShowFirstRunKey)).value_or(false);
    // The first attempt to add to an empty registry shows the welcome first. An unreadable
    // registry also may list no projects, but that does not make it a first run.
    if (!shownWelcome && m_store->projects().isEmpty() && !m_store->isRegistryUnreadable()) {
        defaults.setValue(QString(didShowFirstRunKey), true);
        // Tells dismiss to call this method again when the welcome closes. The saved key is set by
        // then, so the second call goes straight to the add sheet.
        m_addsAfterWelcome = true;
        m_showingFirstRun = true;
        updatePresentation();
        return;
    }
    // Drops what an earlier drop left behind, so a plain add starts without an address.
    m_droppedURL = QUrl();
    m_showingAdd = true;
    updatePresentation();
}

void ContentViewState::beginBulkAdd()
{
    m_showingBulkAdd = true;
    updatePresentation();
}

void ContentViewState::addTeammate()
{
    m_addingTeammate = true;
    updatePresentation();
}

bool ContentViewState::addDropped(const QUrl &url)
{
    // A drop is refused while an add or an edit is under way or waiting, so it cannot replace the
    // address being added.
    if (m_showingAdd || m_editing || !url.isValid())
        return false;
    // Files of any kind pass; other addresses must be http or https, so an ftp one is refused. A
    // false result tells the caller that nothing was taken.
    if (!url.isLocalFile()) {
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return false;
    }
    m_droppedURL = url;
    m_showingAdd = true;
    updatePresentation();
    return true;
}

bool ContentViewState::addText(const QString &text)
{
    // The "~" is expanded just when it stands alone or before a slash: "~/site" becomes the home
    // path plus "/site", while "~other/site" stays as typed and is tried as a link.
    QString trimmed = text.trimmed();
    // A path copied from a terminal often begins with the home folder's "~".
    if (trimmed == QLatin1String("~") || trimmed.startsWith(QLatin1String("~/")))
        trimmed.replace(0, 1, QDir::homePath());
    // A path that does not exist is not refused here but goes on to the link test below.
    if (trimmed.startsWith(QLatin1Char('/')) && QFileInfo::exists(trimmed))
        return addDropped(QUrl::fromLocalFile(trimmed));
    // Text that begins as a file address is settled here: if the file is missing, the answer is
    // no, and it is not tried as a link.
    if (trimmed.startsWith(QLatin1String("file://"))) {
        const QUrl url(trimmed);
        return url.isLocalFile() && QFileInfo::exists(url.toLocalFile()) && addDropped(url);
    }
    const auto link = ProjectDetector::normalizedLink(trimmed);
    return link && addDropped(QUrl(*link));
}

bool ContentViewState::pasteToAdd()
{
    // Stricter than addDropped, which looks at the add sheet and the editor alone. The clipboard
    // is not read when this test stops the paste.
    if (isSheetShown())
        return false;
    return addText(Clipboard::shared().text());
}

void ContentViewState::requestRemove(const QString &id)
{
    const auto parsed = idFrom(id);
    if (!parsed || !m_store || !m_store->record(*parsed))
        return;
    // Nothing is removed yet; this raises the question, and confirmRemove does the work.
    m_removing = parsed;
    updatePresentation();
}

void ContentViewState::confirmRemove()
{
    // The id is taken out before the removal, so handlers that run during it find no question
    // pending, and a second confirmation does nothing.
    const std::optional<QUuid> id = std::exchange(m_removing, std::nullopt);
    if (id && m_store) {
        // Looked up again, since the record may have gone while the question was open.
        if (const auto record = m_store->record(*id))
            m_store->remove(*record);
    }
    updatePresentation();
}

void ContentViewState::chooseImletSegment()
{
    if (!m_store)
        return;
    // A valid selection is kept. Otherwise the first project in sidebar order is taken, which
    // respects the search: if nothing matches, the selection is cleared.
    if (!selectedProject()) {
        const QList<ProjectRecord> order = sidebarOrder();
        m_store->setSelectedID(order.isEmpty() ? std::nullopt : std::optional<QUuid>(order.first().id));
    }
    setPage(ImletPage::projects);
}

void ContentViewState::appeared()
{
    Defaults &defaults = Defaults::shared();
    if (defaults.boolValue(QString(didShowFirstRunKey)).value_or(false))
        return;
    // Saved whether or not the welcome is shown. Someone who already has projects is thus not
    // greeted later, after removing them all.
    defaults.setValue(QString(didShowFirstRunKey), true);
    if (m_store && m_store->projects().isEmpty() && !m_store->isRegistryUnreadable()) {
        m_showingFirstRun = true;
        updatePresentation();
    }
}

QVariant ContentViewState::presentedProject() const
{
    if (!m_store)
        return {};
    // Several wishes may hold an id at once, so the kind on show decides which one counts. Kinds
    // without a project leave this empty.
    std::optional<QUuid> id;
    if (m_presented == QLatin1String("editor"))
        id = m_editing;
    else if (m_presented == QLatin1String("share"))
        id = m_sharing;
    else if (m_presented == QLatin1String("removeConfirmation"))
        id = m_removing;
    else if (m_presented == QLatin1String("chatLink"))
        id = m_chatLinking;
    return id ? QmlValues::record(m_store->record(*id)) : QVariant();
}

QString ContentViewState::presentedProjectID() const
{
    return m_presented == QLatin1String("chatLink") && m_chatLinking ? uuidText(*m_chatLinking) : QString();
}

bool ContentViewState::wants(const QString &kind) const
{
    if (!m_store)
        return false;
    // The record is looked up each time, so an editor whose project has vanished is no longer
    // wanted and closes at the next update.
    if (kind == QLatin1String("editor"))
        return m_editing && m_store->record(*m_editing);
    if (kind == QLatin1String("dockGuide"))
        return m_store->dockGuide().has_value();
    if (kind == QLatin1String("add"))
        return m_showingAdd;
    if (kind == QLatin1String("error"))
        return !m_store->errorMessage().isEmpty();
    if (kind == QLatin1String("portConflict"))
        return m_store->portConflict().has_value();
    if (kind == QLatin1String("leftovers"))
        return !m_store->leftovers().isEmpty();
    if (kind == QLatin1String("removeConfirmation"))
        return m_removing.has_value();
    if (kind == QLatin1String("firstRun"))
        return m_showingFirstRun;
    if (kind == QLatin1String("terminalQuestion"))
        return m_store->terminalQuestion().has_value();
    if (kind == QLatin1String("bulkAdd"))
        return m_showingBulkAdd;
    if (kind == QLatin1String("share"))
        return m_sharing && m_store->record(*m_sharing);
    if (kind == QLatin1String("chatLink"))
        return m_chatLinking && m_store->record(*m_chatLinking);
    if (kind == QLatin1String("addTeammate"))
        return m_addingTeammate && m_store->sharing();
    if (kind == QLatin1String("invite"))
        return m_store->sharing() && m_store->sharing()->hasPrompt();
    if (kind == QLatin1String("feedback"))
        return m_feedbackFor && m_store->sharing();
    // The lost-access alert comes with sharing.
    return false;
}

void ContentViewState::updatePresentation()
{
    // The sheet on show keeps its place while it is still wanted, even against one of higher
    // priority. If an error arrives while "bulkAdd" is open, the error waits until that sheet is
    // dismissed.
    QString next = m_presented;
    if (next.isEmpty() || !wants(next)) {
        next.clear();
        for (const QString &kind : presentationOrder()) {
            if (wants(kind)) {
                next = kind;
                break;
            }
        }
    }
    // Signals just when the kind changes, so the frequent calls from store signals do not disturb
    // an open sheet.
    if (next == m_presented)
        return;
    m_presented = next;
    emit presentationChanged();
}

void ContentViewState::dismiss(const QString &kind)
{
    // A late report from a sheet that has already given way to another is ignored; it must not
    // withdraw the wish now on show.
    if (kind != m_presented || !m_store)
        return;
    bool addAfter = false;
    if (kind == QLatin1String("editor")) {
        m_editing.reset();
        m_editFocus.clear();
    } else if (kind == QLatin1String("dockGuide")) {
        m_store->setDockGuide(std::nullopt);
    } else if (kind == QLatin1String("add")) {
        m_showingAdd = false;
        m_droppedURL = QUrl();
    } else if (kind == QLatin1String("error")) {
        m_store->dismissError();
    } else if (kind == QLatin1String("portConflict")) {
        m_store->setPortConflict(std::nullopt);
    } else if (kind == QLatin1String("leftovers")) {
        m_store->setLeftovers({});
    } else if (kind == QLatin1String("removeConfirmation")) {
        m_removing.reset();
    } else if (kind == QLatin1String("firstRun")) {
        m_showingFirstRun = false;
        // Taken and cleared in one step. A welcome raised by appeared() leaves it false, so
        // closing that one does not lead on to the add sheet.
        addAfter = std::exchange(m_addsAfterWelcome, false);
    } else if (kind == QLatin1String("terminalQuestion")) {
        m_store->setTerminalQuestion(std::nullopt);
    } else if (kind == QLatin1String("bulkAdd")) {
        m_showingBulkAdd = false;
    } else if (kind == QLatin1String("feedback")) {
        m_feedbackFor.reset();
    } else if (kind == QLatin1String("share")) {
        m_sharing.reset();
    } else if (kind == QLatin1String("chatLink")) {
        m_chatLinking.reset();
    } else if (kind == QLatin1String("addTeammate")) {
        m_addingTeammate = false;
    } else if (kind == QLatin1String("invite")) {
        // Closed without a button (the window went away): the center keeps
        // an unanswered invite among its offers.
        if (SharingCenter *center = m_store->sharing())
            center->settlePrompt();
    }
    m_presented.clear();
    updatePresentation();
    // Done last, when the welcome's wish is gone. If another sheet has come up in the meantime,
    // the add wish waits behind it.
    if (addAfter)
        beginAdd();
}

void ContentViewState::setDropping(bool dropping)
{
    if (dropping == m_dropping)
        return;
    m_dropping = dropping;
    emit droppingChanged();
}

bool ContentViewState::sharingAvailable() const
{
    return m_store && m_store->sharing();
}
