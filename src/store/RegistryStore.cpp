/*
 * Keeps the imlet records in memory in step with a registry file that other programs may change
 * too, and publishes them with the selection, messages and runs to the views. Reading runs from
 * start() and the watcher into load(), which decodes, sorts, publishes and then reconciles what
 * has gone. Edits end in saveRecords(), which applies them to the records the file holds under a
 * lock, not to the list in memory, and publishes what was written. Both paths leave the file's
 * stamp in m_lastModified, so a write of our own is not loaded again. After a failed load,
 * m_registryUnreadable holds back edits until a load or a restore clears it.
 */
#include "RegistryStore.h"

#include "LaunchEnvironment.h"
#include "QmlValues.h"
#include "QtWatchTimer.h"
#include "RegistryCodec.h"
#include "RegistryLocation.h"
#include "RegistryWatcher.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "LinkPreviewStore.h"
#include "PhoneShare.h"
#include "Defaults.h"
#include "FileLock.h"
#include "XdgPaths.h"
#include "ManagedRun.h"
#include "SharingCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The Defaults key that carries the selection from one session to the next: rememberSelection()
// writes it and load() reads it when nothing is selected.
const QString kLastSelectedID = QStringLiteral("lastSelectedID");

const QString kUnreadablePrefix =
    QStringLiteral("The project registry could not be read, so Imlet won't change it until it is fixed. ");

// For an edit whose record was no longer in the file when the lock was held. saveEdit() and
// saveChange() show it after their save, because a successful save clears the error message.
QString removedElsewhere(const QString &name)
{
    return QStringLiteral("%1 is no longer in the list. Another program removed it.").arg(name);
}

// "a was removed, so it was stopped", "a, b and c were removed, so they
// were stopped".
QString stoppedNotice(const QStringList &names)
{
    // Callers test the result for emptiness, so no names must give an empty text and not a
    // sentence without a subject.
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return names.first() + QStringLiteral(" was removed, so it was stopped");
    // With a, b and c, mid(0, 2) joins to "a, b" and the last name follows " and ". With two names
    // the join has a single item and adds no comma.
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last()
        + QStringLiteral(" were removed, so they were stopped");
}

}

// The path is made absolute once, so a later change of the working directory can't move the
// registry. Members are initialized in the order the class declares them, and registryFolder()
// reads m_registryPath, so that member has to be declared before m_launchers.
RegistryStore::RegistryStore(const QString &registryPath, QObject *parent)
    : QObject(parent)
    , m_registryPath(QFileInfo(registryPath).absoluteFilePath())
    , m_runRecords(*this)
    , m_launchers(registryFolder())
    , m_status(*this)
    , m_outsideWatch(*this)
    , m_ports(*this)
{
    m_timerMaker = QtWatchTimer::maker();
    m_noticeTimer = [this](std::chrono::milliseconds delay, std::function<void()> expire) {
        // A coarse timer may end a notice a tenth of a second early.
        QTimer::singleShot(delay, Qt::PreciseTimer, this, std::move(expire));
    };
}

RegistryStore::~RegistryStore() = default;

void RegistryStore::start()
{
    // A second start would watch twice and find the leftovers the first one
    // already took as none.
    if (m_started)
        return;
    // Set before any of the work below, so that a call to start() from a slot that this work
    // triggers returns at once too.
    m_started = true;

    LinkPreviewStore::shared().setFolder(linkPreviewFolder());
    // Runs before the watcher exists, so the watcher's first call already has a stamp in
    // m_lastModified to compare the file with.
    load();
    loadFeedback();

    QPointer<RegistryStore> self(this);
    // The callback holds a QPointer and not a bare this, so a call that comes after the store is
    // gone does nothing.
    m_watcher = new RegistryWatcher(registryFolder(), [self] {
        if (self)
            self->reloadIfChanged();
    }, std::chrono::milliseconds(150), std::chrono::seconds(30), this);
    m_watcher->followLink(m_registryPath);

    setLeftovers(leftoversFromLastSession());

    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &RegistryStore::terminateAllRuns);

    startLoginEnvironmentCapture();
}

QString RegistryStore::defaultRegistryPath()
{
    return RegistryLocation::registryFilePath();
}

QStringList RegistryStore::projectNames() const
{
    QStringList names;
    for (const ProjectRecord &r : m_projects)
        names << r.name;
    return names;
}

// Gives a copy, so what a caller holds doesn't follow later loads or saves. saveEdit() builds on
// that: it compares an edited copy with the record as it was when the edit began.
std::optional<ProjectRecord> RegistryStore::record(const QUuid &id) const
{
    for (const ProjectRecord &r : m_projects) {
        if (r.id == id)
            return r;
    }
    return std::nullopt;
}

// ---- published state ----

void RegistryStore::setProjects(const QList<ProjectRecord> &projects)
{
    // A reload that finds the same records in the same order emits nothing, so views aren't
    // rebuilt for it.
    if (m_projects == projects)
        return;
    m_projects = projects;
    emit projectsChanged();
}

void RegistryStore::setSelectedID(const std::optional<QUuid> &id)
{
    storeSelection(id);
}

void RegistryStore::storeSelection(const std::optional<QUuid> &id)
{
    if (m_selectedID != id) {
        m_selectedID = id;
        emit selectedIDChanged();
    }
    // Runs even when the selection is unchanged, so the stored id is written again on each call.
    rememberSelection();
}

QString RegistryStore::selectedIDText() const
{
    return m_selectedID ? uuidText(*m_selectedID) : QString();
}

void RegistryStore::setSelectedIDText(const QString &text)
{
    // Text that doesn't parse as an id clears the selection.
    setSelectedID(parseUuid(text));
}

void RegistryStore::setErrorMessage(const QString &message)
{
    // Counts reports, not changes: the same message set twice raises the count by two but emits
    // errorMessageChanged once. Clearing the message isn't counted.
    if (!message.isEmpty())
        ++m_errorReports;
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void RegistryStore::dismissError()
{
    setErrorMessage(QString());
}

void RegistryStore::setNotice(const QString &notice)
{
    // The same text again is no change to show, but its time starts again.
    const bool changed = m_notice != notice;
    m_notice = notice;
    // The number tells a notice's own timer from older ones. If notice 5 is followed by notice 6,
    // the timer of 5 finds 6 in m_noticesSet and leaves the newer text alone. It is copied before
    // the signal, since a slot may set another notice.
    const quint64 set = ++m_noticesSet;
    if (changed)
        emit noticeChanged();
    // An empty notice needs no timer, and this return is also what ends the chain when a timer
    // clears a notice through setNotice(). The number has gone up by then, so timers still pending
    // for earlier notices do nothing.
    if (notice.isEmpty())
        return;
    QPointer<RegistryStore> self(this);
    m_noticeTimer(noticeLifetime, [self, set] {
        if (self && self->m_noticesSet == set)
            self->setNotice(QString());
    });
}

void RegistryStore::dismissNotice()
{
    setNotice(QString());
}

void RegistryStore::setNoticeTimer(NoticeTimer timer)
{
    m_noticeTimer = std::move(timer);
}

void RegistryStore::setTimerMaker(WatchTimerMaker maker)
{
    m_timerMaker = std::move(maker);
}

void RegistryStore::setTerminalQuestion(const std::optional<TerminalQuestion> &question)
{
    // A question is what views show of it, its id; the answer it takes is
    // always the newest.
    const auto shown = [](const std::optional<TerminalQuestion> &q) {
        return q ? std::optional<QUuid>(q->id) : std::nullopt;
    };
    const bool changed = shown(m_terminalQuestion) != shown(question);
    // Copied before the member is overwritten, and only when another question or none takes its
    // place. A question with the same id is swapped in quietly, without a signal and without
    // calling cancelled on the old one.
    const std::optional<TerminalQuestion> dropped = changed ? m_terminalQuestion : std::nullopt;
    m_terminalQuestion = question;
    if (changed)
        emit terminalQuestionChanged();
    // Called last, when the new question is in place and announced, so a handler that looks at the
    // store or asks again finds it settled.
    if (dropped && dropped->cancelled)
        dropped->cancelled();
}

void RegistryStore::answerTerminalQuestion(const ExternalApps::App &terminal)
{
    if (!m_terminalQuestion)
        return;
    // Taken out first: the answer may ask a question of its own.
    const TerminalQuestion answered = *std::exchange(m_terminalQuestion, std::nullopt);
    emit terminalQuestionChanged();
    // The question left through std::exchange and not through setTerminalQuestion(), so an
    // answered question never gets its cancelled call.
    if (answered.go)
        answered.go(terminal);
}

void RegistryStore::setDockGuide(const std::optional<DockGuide> &guide)
{
    if (m_dockGuide == guide)
        return;
    m_dockGuide = guide;
    emit dockGuideChanged();
}

void RegistryStore::setPortConflict(const std::optional<PortConflict> &conflict)
{
    // Counted even when the conflict equals the one shown, so a repeated report can be told from
    // none although no signal follows it.
    if (conflict)
        ++m_portConflictReports;
    if (m_portConflict == conflict)
        return;
    m_portConflict = conflict;
    emit portConflictChanged();
}

void RegistryStore::setOutsideRuns(const QMap<QUuid, OutsideRun> &runs)
{
    if (m_outsideRuns == runs)
        return;
    m_outsideRuns = runs;
    emit outsideRunsChanged();
}

void RegistryStore::setLeftovers(const QList<Leftover> &leftovers)
{
    if (m_leftovers == leftovers)
        return;
    m_leftovers = leftovers;
    emit leftoversChanged();
}

// ---- the published state as QML reads it ----

QVariantList RegistryStore::projectsForQml() const
{
    QVariantList list;
    for (const ProjectRecord &r : m_projects)
        list << QmlValues::record(r);
    return list;
}

QVariant RegistryStore::terminalQuestionForQml() const
{
    // An empty QVariant reaches QML as undefined, which a binding can test as "no question".
    if (!m_terminalQuestion)
        return {};
    return QVariantMap{{QStringLiteral("id"), uuidText(m_terminalQuestion->id)}};
}

QVariant RegistryStore::dockGuideForQml() const
{
    if (!m_dockGuide)
        return {};
    return QVariantMap{{QStringLiteral("project"), QmlValues::record(m_dockGuide->project)},
                       {QStringLiteral("launcher"), m_dockGuide->launcher}};
}

QVariant RegistryStore::portConflictForQml() const
{
    return m_portConflict ? QVariant(QmlValues::portConflict(*m_portConflict)) : QVariant();
}

QVariantMap RegistryStore::outsideRunsForQml() const
{
    QVariantMap map;
    for (auto it = m_outsideRuns.cbegin(); it != m_outsideRuns.cend(); ++it)
        map.insert(uuidText(it.key()), QmlValues::outsideRun(it.value()));
    return map;
}

QVariantMap RegistryStore::phoneSharesForQml() const
{
    QVariantMap map;
    // QVariantMap takes only string keys, so ids go in as uuidText. The cast to QObject * puts the
    // share in the variant as a plain object pointer, which QML can use as an object; runsForQml()
    // does the same.
    for (auto it = m_phoneShares.cbegin(); it != m_phoneShares.cend(); ++it)
        map.insert(uuidText(it.key()), QVariant::fromValue(static_cast<QObject *>(it.value())));
    return map;
}

QVariantMap RegistryStore::presenceForQml() const
{
    // A map of maps: the imlet's id leads to its visits, and each visit keeps the key it has in
    // m_presence.
    QVariantMap map;
    for (auto it = m_presence.cbegin(); it != m_presence.cend(); ++it) {
        QVariantMap visits;
        for (auto visit = it.value().cbegin(); visit != it.value().cend(); ++visit)
            visits.insert(visit.key(), QmlValues::visit(visit.value()));
        map.insert(uuidText(it.key()), visits);
    }
    return map;
}

QVariantMap RegistryStore::feedbackNotesForQml() const
{
    QVariantMap map;
    for (auto it = m_feedbackNotes.cbegin(); it != m_feedbackNotes.cend(); ++it) {
        QVariantList notes;
        for (const FeedbackNote &note : it.value())
            notes << QmlValues::feedbackNote(note);
        map.insert(uuidText(it.key()), notes);
    }
    return map;
}

QVariantList RegistryStore::leftoversForQml() const
{
    QVariantList list;
    for (const Leftover &leftover : m_leftovers)
        list << QmlValues::leftover(leftover);
    return list;
}

QStringList RegistryStore::activeLaunchIDsForQml() const
{
    QStringList ids;
    for (const QUuid &id : m_activeLaunchIDs)
        ids << uuidText(id);
    // Sorted so that the same set of ids gives the same list, in whatever order the container
    // yields them.
    ids.sort();
    return ids;
}

QVariantMap RegistryStore::runsForQml() const
{
    QVariantMap map;
    for (auto it = m_runs.cbegin(); it != m_runs.cend(); ++it)
        map.insert(uuidText(it.key()), QVariant::fromValue(static_cast<QObject *>(it.value())));
    return map;
}

void RegistryStore::setPreviewsEnabled(bool enabled)
{
    m_previewsEnabled = enabled;
    LinkPreviewStore::shared().setCanFetch(enabled);
}

void RegistryStore::rememberSharedIcon(const QString &key, const std::optional<QByteArray> &icon)
{
    // An icon that gave no data is stored as well, as an empty optional.
    // RegistrySharingHost::iconData() then finds the key and doesn't encode the same file version
    // again. The key holds path and modification time, so a replaced file gets an entry of its
    // own.
    m_sharedIcons.insert(key, icon);
}

void RegistryStore::rememberSelection()
{
    // Clearing the selection leaves the stored id as it was, so an emptied list doesn't wipe the
    // memory of the last selected imlet.
    if (m_selectedID)
        Defaults::shared().setValue(kLastSelectedID, uuidText(*m_selectedID));
}

// ---- places ----

QString RegistryStore::registryFolder() const
{
    return QFileInfo(m_registryPath).absolutePath();
}

QString RegistryStore::linkPreviewFolder() const
{
    return registryFolder() + QStringLiteral("/LinkPreviews");
}

QString RegistryStore::previewsFolder() const
{
    return registryFolder() + QStringLiteral("/Previews");
}

QString RegistryStore::feedbackFolder() const
{
    return registryFolder() + QStringLiteral("/Feedback");
}

QString RegistryStore::safetyCopiesFolder() const
{
    return SafetyCopies::folderFor(m_registryPath);
}

// ---- loading ----

std::optional<FileStamp> RegistryStore::fileModificationDate() const
{
    return RegistryFile::stamp(m_registryPath);
}

void RegistryStore::failLoad(const QString &detail, const std::optional<FileStamp> &stamp)
{
    // Remembering the broken file's stamp keeps the watcher from reading it
    // again until someone changes it.
    m_lastModified = stamp;
    // From here saveRecords() refuses to write, so a list that was never read can't replace the
    // broken file. m_projects isn't touched: views go on showing the last good list.
    m_registryUnreadable = true;
    setErrorMessage(kUnreadablePrefix + detail);
}

bool RegistryStore::createEmptyRegistry(bool *created, QString *error)
{
    *created = false;
    // The caller has seen that the file is missing, but without the lock. Holding it here means
    // that of two programs starting together one writes the first registry and the other finds it.
    const FileLock lock = FileLock::acquire(RegistryFile::lockFilePath(m_registryPath), RegistryFile::lockWait);
    if (!lock) {
        *error = RegistryFile::lockFailure(lock, m_registryPath, RegistryFile::lockWait);
        return false;
    }
    // Another program may have made the first registry while we waited.
    if (QFileInfo::exists(m_registryPath))
        return true;
    if (const auto written = write(ProjectRegistry::empty()); !written) {
        *error = written.error;
        return false;
    }
    *created = true;
    return true;
}

void RegistryStore::load()
{
    if (const auto made = AtomicFile::makePrivateFolder(registryFolder()); !made) {
        failLoad(made.error, fileModificationDate());
        return;
    }

    RegistryFile::ReadResult file = RegistryFile::read(m_registryPath);
    if (!file.exists) {
        if (m_hasLoaded) {
            // A registry that vanishes for a moment (a sync client, an
            // unmounted volume) must not read as "every imlet was removed".
            failLoad(QStringLiteral("The file %1 is missing.").arg(m_registryPath), std::nullopt);
            return;
        }
        bool created = false;
        QString error;
        if (!createEmptyRegistry(&created, &error)) {
            failLoad(error, fileModificationDate());
            return;
        }
        if (created) {
            m_hasLoaded = true;
            setProjects({});
            return;
        }
        // createEmptyRegistry() succeeded without creating anything, so another program's file is
        // there now and is read like any other. It may have gone again in the meantime, hence the
        // second check.
        file = RegistryFile::read(m_registryPath);
        if (!file.exists) {
            failLoad(QStringLiteral("The file %1 is missing.").arg(m_registryPath), std::nullopt);
            return;
        }
    }
    if (!file.error.isEmpty()) {
        failLoad(file.error, file.stamp);
        return;
    }
    auto decoded = RegistryCodec::decode(file.bytes, &m_codecCache);
    if (!decoded) {
        failLoad(decoded.error, file.stamp);
        return;
    }

    // Kept before setProjects() replaces the list, because reconcile() finds removed records by
    // comparing this one with the new m_projects. Swapping those two steps would make it find
    // none.
    const QList<ProjectRecord> previous = m_projects;
    QList<ProjectRecord> records = std::move(decoded.registry->projects);
    sortRecords(records);
    setProjects(records);
    if (const QString stopped = reconcile(previous); !stopped.isEmpty())
        setNotice(stopped);

    // The stamp that came with the bytes, not one taken now: if the file has changed since it was
    // read, its stamp differs from this one and the next reloadIfChanged() loads it.
    m_lastModified = file.stamp;
    m_registryUnreadable = false;
    m_hasLoaded = true;

    // Only for a store without a selection. The remembered id counts only if its record is still
    // listed; otherwise the first record is taken, which after sorting is the one updated last. An
    // empty list leaves nothing selected.
    if (!m_selectedID) {
        std::optional<QUuid> selection;
        if (const auto remembered = Defaults::shared().stringValue(kLastSelectedID)) {
            if (const auto id = parseUuid(*remembered); id && record(*id))
                selection = id;
        }
        if (!selection && !m_projects.isEmpty())
            selection = m_projects.first().id;
        storeSelection(selection);
    }
    setErrorMessage(QString());
}

void RegistryStore::reloadIfChanged()
{
    // Tests for a different stamp, not a newer one, so a file put back from an older copy is
    // loaded too. After a failure with the file missing m_lastModified is empty, and the file's
    // return counts as a change.
    if (fileModificationDate() != m_lastModified)
        load();
}

void RegistryStore::sortRecords(QList<ProjectRecord> &records)
{
    // Each date is parsed once, not at every comparison.
    struct Keyed {
        qint64 updated;
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i)
        keyed.push_back({records.at(i).updatedDate().toMSecsSinceEpoch(), i});
    // Newest first, and records with equal dates keep their order from the file, so the list
    // doesn't shuffle between loads. Dates 10, 30, 20 at indexes 0, 1, 2 come out as indexes 1, 2,
    // 0.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) { return a.updated > b.updated; });
    QList<ProjectRecord> sorted;
    sorted.reserve(records.size());
    // Each index occurs once in keyed, so no record is moved from twice. What is left in records
    // is replaced right after.
    for (const Keyed &k : keyed)
        sorted.append(std::move(records[k.index]));
    records = std::move(sorted);
}

QString RegistryStore::reconcile(const QList<ProjectRecord> &previous, const QSet<QUuid> &removing)
{
    // m_projects must already hold the new list. With a, b and c before, only c now and b in
    // removing, both a and b are cleaned up, but only a can be named in the returned notice, and
    // only if it was running. The user asked for b's removal and needs no word about it.
    QSet<QUuid> listed;
    for (const ProjectRecord &r : m_projects)
        listed.insert(r.id);

    QList<QUuid> removed;
    QStringList stopped;
    for (const ProjectRecord &gone : previous) {
        if (!listed.contains(gone.id) && !removing.contains(gone.id)) {
            removed.append(gone.id);
            if (const ManagedRun *goneRun = run(gone.id); goneRun && goneRun->isRunning())
                stopped.append(gone.name);
        }
    }
    // An id the caller wanted removed counts only if it really left the list. The loop above
    // passed over these ids, so none is handled twice.
    for (const QUuid &id : removing) {
        if (!listed.contains(id))
            removed.append(id);
    }

    for (const QUuid &id : std::as_const(removed)) {
        // The loops above have already noted which runs were alive; asking after this call could
        // miss those that end at once.
        stop(id);
        // A run that is still stopping stays until it ends.
        if (const ManagedRun *goneRun = run(id); goneRun && !goneRun->isRunning())
            setRun(nullptr, id);
        removeDockShortcuts(id);
    }
    if (m_selectedID && removed.contains(*m_selectedID))
        storeSelection(m_projects.isEmpty() ? std::nullopt : std::optional<QUuid>(m_projects.first().id));
    // Sent last, so slots find the runs, the dock shortcuts and the selection already free of the
    // removed ids.
    if (!removed.isEmpty())
        emit imletsRemoved(removed);
    return stoppedNotice(stopped);
}

// ---- saving ----

AtomicFile::Result RegistryStore::write(const ProjectRegistry &registry)
{
    // write() takes no lock of its own: createEmptyRegistry() holds it around the call, and
    // another caller must do the same. The copy is made first, while the old file is still in
    // place.
    makeSafetyCopy(false);
    const auto written = AtomicFile::write(m_registryPath, RegistryCodec::encode(registry, &m_codecCache));
    if (written)
        m_lastModified = fileModificationDate();
    return written;
}

// mutate gets the records as the file has them under the lock, which may differ from projects().
// It should look its record up by id and expect not to find it.
bool RegistryStore::save(const std::function<void(QList<ProjectRecord> &)> &mutate)
{
    return saveRecords(mutate, {}, nullptr);
}

bool RegistryStore::saveRecords(const std::function<void(QList<ProjectRecord> &)> &mutate,
                                const QSet<QUuid> &removing, QString *stopped)
{
    if (m_registryUnreadable) {
        setErrorMessage(QStringLiteral("Imlet can't save changes because the project registry could not be read. "
                                       "Fix or restore %1 first.")
                            .arg(QFileInfo(m_registryPath).fileName()));
        return false;
    }

    RegistryFile::UpdateOptions options;
    // After a registry was loaded, a missing file is not an empty list to
    // write on top of.
    options.requireFile = m_hasLoaded;
    options.beforeWrite = [this] { makeSafetyCopy(false); };
    options.cache = &m_codecCache;
    const RegistryFile::Update update = RegistryFile::lockedUpdate(m_registryPath, mutate, options);
    if (!update.ok) {
        setErrorMessage(QStringLiteral("Your changes could not be saved. ") + update.error);
        return false;
    }
    // Makes the watcher's next look find the file unchanged, so a save isn't followed by a load of
    // the same data.
    m_lastModified = update.stamp;
    m_hasLoaded = true;

    // The file read under the lock may lack records that another program
    // removed since the last load; they leave the list here, and the
    // reload that follows finds nothing new, so this save reconciles them.
    const QList<ProjectRecord> previous = m_projects;
    QList<ProjectRecord> records = update.written.projects;
    sortRecords(records);
    setProjects(records);
    setErrorMessage(QString());
    const QString notice = reconcile(previous, removing);
    // A caller that passes stopped gets the text to use in a message of its own; for the others it
    // is shown here.
    if (stopped)
        *stopped = notice;
    else if (!notice.isEmpty())
        setNotice(notice);
    return true;
}

bool RegistryStore::save(const ProjectRecord &edited, const ProjectRecord &original, bool stampUpdated, bool select)
{
    return saveEdit(edited, original, stampUpdated, select);
}

bool RegistryStore::save(const ProjectRecord &record, bool stampUpdated, bool select)
{
    // Takes the record as listed now for the original, so only fields that differ from the current
    // list count as edited. An id that isn't listed gives no original, and the record is saved as
    // new.
    return saveEdit(record, this->record(record.id), stampUpdated, select);
}

// The rule for a whole record: a field is the caller's when its copy, as the
// save prepares it (the session launcher written, the icon copied in),
// differs from `original`; every other field is taken from the record as
// the file has it under the lock. The caller changed only what differs from
// what it was shown, and nothing it was not shown can be its change, so
// whatever another program changed in the other fields since stays, while a
// field both changed ends up as the caller has it. Without an original the
// record is new and is saved whole.
bool RegistryStore::saveEdit(const ProjectRecord &edited, const std::optional<ProjectRecord> &original,
                             bool stampUpdated, bool select)
{
    // The launcher and the icon are prepared on a copy and before the lock is taken. If either
    // fails, the registry stays as it was and the caller's record is unchanged.
    ProjectRecord copy = edited;
    QString error;
    const auto session = writeSessionLauncher(copy, &error);
    if (error.isEmpty())
        copy.session = session;
    if (error.isEmpty()) {
        const auto icon = importIcon(copy, &error);
        if (error.isEmpty())
            copy.iconPath = icon;
    }
    if (!error.isEmpty()) {
        setErrorMessage(error);
        return false;
    }
    // Set on the copy, so take() sees it differ from the original and carries it into the file's
    // record like any other edit.
    if (stampUpdated)
        copy.updatedAt = timestampNow();

    bool gone = false;
    const bool saved = save([&](QList<ProjectRecord> &records) {
        const auto it =
            std::find_if(records.begin(), records.end(), [&](const ProjectRecord &r) { return r.id == copy.id; });
        if (it == records.end()) {
            // The record was there when the edit began, so another program has removed it since.
            // Appending it would bring it back against that removal; the edit is reported as lost
            // instead.
            if (original)
                gone = true;
            else
                records.append(copy);
            return;
        }
        // The list in memory lacked this id but the file has it, for instance because it was added
        // since the last load. With nothing to compare against, the caller's record replaces it
        // whole.
        if (!original) {
            *it = copy;
            return;
        }
        // Every field of the record but its id; a field added to the record
        // belongs here too, or edits of it are lost.
        ProjectRecord &fresh = *it;
        const ProjectRecord &began = *original;
        // Say the original's name is A and the file now has B. A copy that still says A leaves B
        // in place, while a copy that says C turns it into C. Each field is decided on its own,
        // and a whole list such as sessions counts as one field.
        const auto take = [&](auto ProjectRecord::*field) {
            if (copy.*field != began.*field)
                fresh.*field = copy.*field;
        };
        take(&ProjectRecord::name);
        take(&ProjectRecord::summary);
        take(&ProjectRecord::source);
        take(&ProjectRecord::projectPath);
        take(&ProjectRecord::launch);
        take(&ProjectRecord::session);
        take(&ProjectRecord::iconPath);
        take(&ProjectRecord::isFavorite);
        take(&ProjectRecord::createdAt);
        take(&ProjectRecord::updatedAt);
        take(&ProjectRecord::lastOpenedAt);
        take(&ProjectRecord::sessions);
        take(&ProjectRecord::autoAddSessions);
        take(&ProjectRecord::preferredPort);
        take(&ProjectRecord::reach);
        take(&ProjectRecord::reachEdited);
        take(&ProjectRecord::unreadJson);
    });
    if (gone) {
        setErrorMessage(removedElsewhere(original->name));
        return false;
    }
    if (select)
        storeSelection(copy.id);
    return saved;
}

bool RegistryStore::saveChange(const QUuid &id, const QString &name, const std::function<void(ProjectRecord &)> &change,
                               bool stampUpdated, bool select)
{
    // Needs no original, unlike saveEdit(): change runs on the file's own record under the lock,
    // so fields it doesn't touch keep whatever other programs wrote.
    bool listed = false;
    const QString now = stampUpdated ? timestampNow() : QString();
    const bool saved = save([&](QList<ProjectRecord> &records) {
        for (ProjectRecord &r : records) {
            if (r.id == id) {
                change(r);
                if (stampUpdated)
                    r.updatedAt = now;
                listed = true;
                return;
            }
        }
    });
    // The save itself worked, but no record had this id, so change never ran and the caller must
    // not be told that it did.
    if (saved && !listed) {
        setErrorMessage(removedElsewhere(name));
        return false;
    }
    if (select)
        storeSelection(id);
    return saved;
}

void RegistryStore::toggleFavorite(const ProjectRecord &record)
{
    // The star the user clicked showed the caller's copy: the click asks for
    // the other state, which the record gets whatever it holds by now.
    const bool favorite = !record.isFavorite;
    saveChange(record.id, record.name, [favorite](ProjectRecord &r) { r.isFavorite = favorite; });
}

void RegistryStore::toggleFavorite(const QString &id)
{
    // Text that isn't an id, or an id no longer listed, is ignored without a message.
    if (const auto uuid = parseUuid(id)) {
        if (const auto r = record(*uuid))
            toggleFavorite(*r);
    }
}

// ---- safety copies ----

void RegistryStore::makeSafetyCopy(bool force)
{
    SafetyCopies::makeCopy(m_registryPath, force);
}

QStringList RegistryStore::safetyCopyURLs() const
{
    return SafetyCopies::copyPaths(safetyCopiesFolder());
}

QList<SafetyCopy> RegistryStore::safetyCopies() const
{
    return SafetyCopies::list(safetyCopiesFolder());
}

void RegistryStore::restore(const SafetyCopy &copy)
{
    const QString failed = QStringLiteral("That safety copy couldn't be restored. ");
    QFile file(copy.url);
    if (!file.open(QIODevice::ReadOnly)) {
        setErrorMessage(failed + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // Decoded only to find out whether the copy can be read; the result isn't written. The file
    // gets the copy's own bytes, so the restored registry matches it exactly.
    const auto decoded = RegistryCodec::decode(bytes);
    if (!decoded) {
        setErrorMessage(failed + decoded.error);
        return;
    }

    AtomicFile::Result written;
    {
        // The inner block lets the lock go before load(), which may need to take the same lock
        // itself.
        const FileLock lock = FileLock::acquire(RegistryFile::lockFilePath(m_registryPath), RegistryFile::lockWait);
        if (!lock) {
            setErrorMessage(failed + RegistryFile::lockFailure(lock, m_registryPath, RegistryFile::lockWait));
            return;
        }
        // The current list is kept first, so the restore can be undone.
        makeSafetyCopy(true);
        written = AtomicFile::write(m_registryPath, bytes);
    }
    if (!written) {
        setErrorMessage(failed + written.error);
        return;
    }
    // A restore is allowed while the registry is unreadable, when other saves are refused, and so
    // offers a way out of that state. If the load below fails, failLoad() sets the flag again.
    m_registryUnreadable = false;
    load();
    setNotice(QStringLiteral("Restored the list from %1").arg(SafetyCopies::dateText(copy.date)));
}

// ---- relinking ----

bool RegistryStore::isFolderMissing(const ProjectRecord &record) const
{
    // An imlet without a project folder has none that could be missing.
    if (record.projectPath.isEmpty())
        return false;
    return !QFileInfo::exists(XdgPaths::expandTilde(record.projectPath));
}

void RegistryStore::askRelink(const ProjectRecord &record)
{
    emit relinkAsked(uuidText(record.id), QStringLiteral("Where is %1 now?").arg(record.name));
}

void RegistryStore::relink(const QString &id, const QUrl &folder)
{
    const auto uuid = parseUuid(id);
    if (!uuid || !folder.isLocalFile())
        return;
    if (const auto r = record(*uuid))
        relink(*r, folder.toLocalFile());
}

bool RegistryStore::relink(const ProjectRecord &record, const QString &folder)
{
    // cleanPath drops a trailing slash and resolves dots, so appending the rest of the target
    // below gives no doubled slash, and the comparison with the old folder doesn't depend on how
    // it was written.
    const QString newFolder = QDir::cleanPath(folder);
    const QString oldFolder = record.projectPath.isEmpty() ? QString() : QDir::cleanPath(XdgPaths::expandTilde(record.projectPath));
    ProjectRecord copy = record;
    copy.projectPath = newFolder;

    const LaunchKind kind = copy.launch.kind;
    if (kind == LaunchKind::command || kind == LaunchKind::file || kind == LaunchKind::folder) {
        const QString target = XdgPaths::expandTilde(copy.launch.target);
        // With /home/u/app moved to /mnt/app, the target /home/u/app/run.sh keeps what follows the
        // first 11 characters and becomes /mnt/app/run.sh. The slash in the test keeps
        // /home/u/app2/run.sh from counting as inside the folder.
        if (!oldFolder.isEmpty() && (target == oldFolder || target.startsWith(oldFolder + QLatin1Char('/')))) {
            const QString moved = newFolder + target.mid(oldFolder.size());
            // The target moves only if the file is really there in the new place. Otherwise it
            // stays as it was, and the check after the save reports it if it can't be found.
            if (QFileInfo::exists(moved))
                copy.launch.target = moved;
        }
    }

    // The change is the folder and the target, so those two are what the
    // save takes from this copy. A save that did not happen keeps its own
    // error and claims nothing.
    if (!save(copy, record))
        return false;

    if ((kind == LaunchKind::command || kind == LaunchKind::file)
        && !QFileInfo::exists(XdgPaths::expandTilde(copy.launch.target))) {
        // Set after the save, which would have cleared it. The new folder is stored all the same,
        // so the result is still true.
        setErrorMessage(QStringLiteral("%1 now points to %2, but its start target %3 isn't there. Check it in Edit Imlet.")
                            .arg(copy.name, newFolder, copy.launch.target));
        return true;
    }
    setNotice(QStringLiteral("Relinked %1").arg(copy.name));
    return true;
}

// ---- hooks that later subsystems fill in ----

void RegistryStore::startLoginEnvironmentCapture()
{
    // Until the capture is in, starts use the fallback environment.
    captureLoginEnvironmentInBackground(this, [this](std::optional<EnvironmentMap> captured) {
        // Without a captured map the environment in use stays as it is.
        if (captured)
            m_launchEnvironment = std::move(*captured);
    });
}

// May be null, and callers have to check. Without it RegistrySharingHost calls a visitor "A
// connection" and drops feedback, since it can't look up who sent it.
SharingCenter *RegistryStore::sharing() const
{
    return m_sharing;
}

void RegistryStore::setSharing(SharingCenter *center)
{
    if (m_sharing == center)
        return;
    m_sharing = center;
    emit sharingCenterChanged();
}
