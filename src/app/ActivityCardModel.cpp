/*
 * Holds a snapshot of one imlet's viewers and feedback notes and turns it into rows and short
 * texts for a view. Changes in the store or its sharing center, and a timer, all end in rebuild(),
 * which takes the snapshot afresh and signals. The row methods read that snapshot and its time
 * stamp, so relative times in one pass agree. Changes to access or notes are handed to the sharing
 * center or the store, and the lists here follow only at the next rebuild(). A separate small
 * state holds which person or note the popover shows, and choosing one clears the other.
 */
#include "ActivityCardModel.h"

#include "CommandBus.h"
#include "ConnectionStore.h"
#include "FeedbackPictures.h"
#include "QtWatchTimer.h"
#include "RegistryStore.h"
#include "RelativeTime.h"
#include "RunStateLook.h"
#include "SharingCenter.h"
#include "UuidText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>

namespace {

// Texts such as how long ago something was opened grow stale without any signal from the store, so
// the lists are also rebuilt on this interval.
constexpr std::chrono::seconds kRebuildInterval{30};
constexpr int kViewerRows = 5;
constexpr int kNoteRows = 6;
// The note popover's picture corners.
constexpr int kPictureCorner = 8;

// The locale's short date and time, without the seconds some locales put
// in their short time.
QString dateTimeText(const QDateTime &at)
{
    const QLocale locale;
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // Takes the separator along with the seconds, so "HH:mm:ss" becomes "HH:mm" and "h:mm:ss AP"
    // becomes "h:mm AP".
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    time.remove(seconds);
    return locale.toString(at.toLocalTime(), locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + time);
}

}

ActivityCardModel::ActivityCardModel(QObject *parent)
    : QObject(parent)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
    , m_timers(QtWatchTimer::maker())
{
}

ActivityCardModel::~ActivityCardModel() = default;

// Ends in watch(), so a timer from the earlier maker is dropped and the lists are stamped by the
// new clock at once. The clock must be callable even without a store, since rebuild() reads it
// first.
void ActivityCardModel::setClock(Clock now, WatchTimerMaker timers)
{
    m_now = std::move(now);
    m_timers = std::move(timers);
    watch();
}

// A null store is allowed: watch() then only disconnects and rebuild() leaves both lists empty.
// The signal comes last, so its listeners already find the new rows.
void ActivityCardModel::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    watch();
    emit storeChanged();
}

// The connections belong to the store and not to the imlet, so a rebuild is enough here.
void ActivityCardModel::setImletID(const QString &id)
{
    if (m_imletID == id)
        return;
    m_imletID = id;
    rebuild();
    emit imletIDChanged();
}

void ActivityCardModel::setSendTitle(const QString &title)
{
    if (m_sendTitle == title)
        return;
    m_sendTitle = title;
    emit changed();
}

// Runs again for every new store, clock or sharing center. The old connections must go first, or
// each change would rebuild once per earlier call.
void ActivityCardModel::watch()
{
    for (const QMetaObject::Connection &c : std::as_const(m_watching))
        disconnect(c);
    m_watching.clear();
    m_tick.reset();
    if (m_store) {
        m_watching = {
            connect(m_store, &RegistryStore::presenceChanged, this, &ActivityCardModel::rebuild),
            connect(m_store, &RegistryStore::feedbackNotesChanged, this, &ActivityCardModel::rebuild),
            // A new center brings its own signals.
            connect(m_store, &RegistryStore::sharingCenterChanged, this, &ActivityCardModel::watch),
        };
        // Without a center the store's own signals still work, and sharingCenterChanged leads back
        // here once there is one.
        if (SharingCenter *center = m_store->sharing()) {
            m_watching.append(connect(center, &SharingCenter::changed, this, &ActivityCardModel::rebuild));
            m_watching.append(connect(center, &SharingCenter::onlineChanged, this, &ActivityCardModel::rebuild));
        }
        m_tick = m_timers();
        m_tick->setCallback([this] { rebuild(); });
        m_tick->start(kRebuildInterval, true);
    }
    rebuild();
}

void ActivityCardModel::rebuild()
{
    // The clock is read once, and the same moment serves the viewer query and the relative times
    // of the rows.
    m_builtAt = m_now();
    m_viewers.clear();
    m_notes.clear();
    // Text that is not a UUID gives a null id, which leaves the lists empty just as a missing
    // store does.
    const QUuid id(m_imletID);
    if (m_store && !id.isNull()) {
        m_viewers = m_store->viewers(id, m_builtAt);
        m_notes = m_store->feedbackNotes().value(id);
        // Newest first; notes received at the same moment keep the store's order.
        std::stable_sort(m_notes.begin(), m_notes.end(),
                         [](const FeedbackNote &a, const FeedbackNote &b) { return a.receivedAt > b.receivedAt; });
    }
    emit changed();
    // The popover's rows come from the same lists, so they have to be read again too.
    emit popoverChanged();
}

// Counts all viewers, not just the rows listed: two viewing out of seven gives "2 viewing now",
// none gives an empty text.
QString ActivityCardModel::viewingText() const
{
    const auto count = std::count_if(m_viewers.cbegin(), m_viewers.cend(), [](const Viewer &v) { return v.viewing; });
    return count > 0 ? QStringLiteral("%1 viewing now").arg(count) : QString();
}

// The order of the checks decides. Someone with a peer ID but no permission who opened the imlet
// yesterday reads "No longer has access", while without a peer ID the same viewer gets the
// "Opened" text.
QString ActivityCardModel::statusText(const Viewer &viewer, const QDateTime &now)
{
    if (viewer.viewing)
        return QStringLiteral("Viewing now");
    if (!viewer.permission && viewer.peerID)
        return QStringLiteral("No longer has access");
    if (!viewer.lastOpened)
        return QStringLiteral("Not opened yet");
    return QStringLiteral("Opened ") + relativeTimeText(*viewer.lastOpened, now);
}

// Ignores permission, so a person who lost access still shows when they last opened the imlet.
QString ActivityCardModel::lastOpenedText(const Viewer &viewer)
{
    if (viewer.viewing)
        return QStringLiteral("Viewing now");
    if (!viewer.lastOpened)
        return QStringLiteral("Not yet");
    return dateTimeText(*viewer.lastOpened);
}

QVariantMap ActivityCardModel::rowOf(const Viewer &viewer) const
{
    // Empty parts are left out so that no stray separator appears: detail "Office" and online give
    // "Office · Online", online alone gives "Online".
    QStringList subtitle;
    if (viewer.detail && !viewer.detail->isEmpty())
        subtitle.append(*viewer.detail);
    if (viewer.isOnline)
        subtitle.append(QStringLiteral("Online"));
    return {
        {QStringLiteral("id"), viewer.id},
        {QStringLiteral("peerID"), viewer.peerID.value_or(QString())},
        {QStringLiteral("name"), viewer.name},
        {QStringLiteral("detail"), viewer.detail.value_or(QString())},
        {QStringLiteral("isPhone"), viewer.isPhone()},
        {QStringLiteral("initial"), viewer.name.left(1).toUpper()},
        {QStringLiteral("viewing"), viewer.viewing},
        {QStringLiteral("status"), statusText(viewer, m_builtAt)},
        {QStringLiteral("permission"), viewer.permission ? SharePermissions::rawValue(*viewer.permission) : QString()},
        {QStringLiteral("isOnline"), viewer.isOnline},
        {QStringLiteral("subtitle"), subtitle.join(QStringLiteral(" · "))},
        {QStringLiteral("lastOpened"), lastOpenedText(viewer)},
    };
}

QVariantList ActivityCardModel::viewerRows() const
{
    QVariantList rows;
    for (const Viewer &viewer : m_viewers.mid(0, kViewerRows))
        rows.append(rowOf(viewer));
    return rows;
}

QString ActivityCardModel::showAllText() const
{
    // Names the total, not the remainder: six viewers give "Show All 6", five give an empty text.
    return m_viewers.size() > kViewerRows ? QStringLiteral("Show All %1").arg(m_viewers.size()) : QString();
}

QVariantMap ActivityCardModel::rowOf(const FeedbackNote &note) const
{
    return {
        {QStringLiteral("id"), uuidText(note.id)},
        {QStringLiteral("from"), note.from},
        {QStringLiteral("mac"), note.mac.value_or(QString())},
        {QStringLiteral("note"), note.note},
        {QStringLiteral("sent"), note.sentToAI.has_value()},
        // Only the one name receiving gives counts as a picture file.
        {QStringLiteral("hasPicture"), m_store && m_store->feedbackImagePath(note).has_value()},
        {QStringLiteral("received"), relativeTimeText(note.receivedAt, m_builtAt)},
        {QStringLiteral("receivedAt"), dateTimeText(note.receivedAt)},
    };
}

QVariantList ActivityCardModel::noteRows() const
{
    QVariantList rows;
    for (const FeedbackNote &note : m_notes.mid(0, kNoteRows))
        rows.append(rowOf(note));
    return rows;
}

bool ActivityCardModel::sendShown() const
{
    // Every note counts here, also those beyond the six listed.
    return !m_sendTitle.isEmpty()
        && std::any_of(m_notes.cbegin(), m_notes.cend(), [](const FeedbackNote &n) { return !n.sentToAI; });
}

int ActivityCardModel::liveState()
{
    return RunStateLook::number(RunState::live);
}

void ActivityCardModel::setAccess(const QString &personID, const QString &access)
{
    SharingCenter *center = m_store ? m_store->sharing() : nullptr;
    const QUuid id(m_imletID);
    if (!center || !center->connections() || id.isNull())
        return;
    const std::optional<Connection> person = center->connections()->connection(personID);
    if (!person)
        return;
    // Text that is no known permission ends the sharing with this person; it is not ignored.
    if (const std::optional<SharePermission> permission = SharePermissions::fromRawValue(access))
        center->setPermission(id, *person, permission);
    else
        center->stop(id, *person);
}

void ActivityCardModel::showPerson(const QString &personID)
{
    CommandBus::shared().postShowConnection(personID);
}

// Looks only among the current imlet's notes. It returns a copy, which stays valid when a rebuild
// replaces the list.
std::optional<FeedbackNote> ActivityCardModel::note(const QString &noteID) const
{
    const QUuid id(noteID);
    for (const FeedbackNote &note : m_notes) {
        if (note.id == id)
            return note;
    }
    return std::nullopt;
}

QString ActivityCardModel::pictureSource(const QString &noteID) const
{
    const std::optional<FeedbackNote> found = note(noteID);
    return found ? FeedbackPictures::source(m_store, found->id, kPictureCorner) : QString();
}

void ActivityCardModel::removeNote(const QString &noteID)
{
    if (const std::optional<FeedbackNote> found = note(noteID); found && m_store)
        m_store->removeFeedback(*found);
}

void ActivityCardModel::setPerson(const QString &id)
{
    // An unchanged id still goes on if a note would have to give way to the person.
    if (m_person == id && (id.isEmpty() || m_shownNote.isEmpty()))
        return;
    m_person = id;
    // A pending question must not carry over from one person to the next.
    m_confirmingStop = false;
    if (!id.isEmpty())
        m_shownNote.clear();
    emit popoverChanged();
}

void ActivityCardModel::setConfirmingStop(bool confirming)
{
    // Only a person popover asks.
    confirming = confirming && !m_person.isEmpty();
    if (m_confirmingStop == confirming)
        return;
    m_confirmingStop = confirming;
    emit popoverChanged();
}

// The counterpart of setPerson(): an empty id closes the note and leaves a chosen person alone.
void ActivityCardModel::setShownNote(const QString &id)
{
    if (m_shownNote == id && (id.isEmpty() || m_person.isEmpty()))
        return;
    m_shownNote = id;
    if (!id.isEmpty()) {
        m_person.clear();
        m_confirmingStop = false;
    }
    emit popoverChanged();
}

QVariantMap ActivityCardModel::personRow() const
{
    for (const Viewer &viewer : m_viewers) {
        // The empty check keeps a viewer with an empty id from matching when nobody is chosen. A
        // person who has left the list gives an empty map, though m_person keeps the id.
        if (!m_person.isEmpty() && viewer.id == m_person)
            return rowOf(viewer);
    }
    return {};
}

QVariantMap ActivityCardModel::noteRow() const
{
    const std::optional<FeedbackNote> found = note(m_shownNote);
    return found ? rowOf(*found) : QVariantMap();
}
