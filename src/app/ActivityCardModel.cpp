#include "ActivityCardModel.h"

#include "CommandBus.h"
#include "ConnectionStore.h"
#include "QtWatchTimer.h"
#include "RegistryStore.h"
#include "RelativeTime.h"
#include "SharingCenter.h"
#include "UuidText.h"

#include <QVariantMap>

#include <algorithm>

namespace {

constexpr std::chrono::seconds kRebuildInterval{30};
constexpr int kViewerRows = 5;
constexpr int kNoteRows = 6;

}

ActivityCardModel::ActivityCardModel(QObject *parent)
    : QObject(parent)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
    , m_timers(QtWatchTimer::maker())
{
}

ActivityCardModel::~ActivityCardModel() = default;

void ActivityCardModel::setClock(Clock now, WatchTimerMaker timers)
{
    m_now = std::move(now);
    m_timers = std::move(timers);
    watch();
}

void ActivityCardModel::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    watch();
    emit storeChanged();
}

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
    m_builtAt = m_now();
    m_viewers.clear();
    m_notes.clear();
    const QUuid id(m_imletID);
    if (m_store && !id.isNull()) {
        m_viewers = m_store->viewers(id, m_builtAt);
        m_notes = m_store->feedbackNotes().value(id);
        std::stable_sort(m_notes.begin(), m_notes.end(),
                         [](const FeedbackNote &a, const FeedbackNote &b) { return a.receivedAt > b.receivedAt; });
    }
    emit changed();
}

QString ActivityCardModel::viewingText() const
{
    const auto count = std::count_if(m_viewers.cbegin(), m_viewers.cend(), [](const Viewer &v) { return v.viewing; });
    return count > 0 ? QStringLiteral("%1 viewing now").arg(count) : QString();
}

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

QVariantList ActivityCardModel::viewerRows() const
{
    QVariantList rows;
    for (const Viewer &viewer : m_viewers.mid(0, kViewerRows)) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), viewer.id},
            {QStringLiteral("name"), viewer.name},
            {QStringLiteral("detail"), viewer.detail.value_or(QString())},
            {QStringLiteral("isPhone"), viewer.isPhone()},
            {QStringLiteral("initial"), viewer.name.left(1).toUpper()},
            {QStringLiteral("viewing"), viewer.viewing},
            {QStringLiteral("status"), statusText(viewer, m_builtAt)},
        });
    }
    return rows;
}

QString ActivityCardModel::showAllText() const
{
    return m_viewers.size() > kViewerRows ? QStringLiteral("Show All %1").arg(m_viewers.size()) : QString();
}

QVariantList ActivityCardModel::noteRows() const
{
    QVariantList rows;
    for (const FeedbackNote &note : m_notes.mid(0, kNoteRows)) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), uuidText(note.id)},
            {QStringLiteral("from"), note.from},
            {QStringLiteral("mac"), note.mac.value_or(QString())},
            {QStringLiteral("note"), note.note},
            {QStringLiteral("sent"), note.sentToAI.has_value()},
            {QStringLiteral("hasPicture"), note.imageFile.has_value()},
            {QStringLiteral("received"), relativeTimeText(note.receivedAt, m_builtAt)},
        });
    }
    return rows;
}

bool ActivityCardModel::sendShown() const
{
    // Every note counts here, also those beyond the six listed.
    return !m_sendTitle.isEmpty()
        && std::any_of(m_notes.cbegin(), m_notes.cend(), [](const FeedbackNote &n) { return !n.sentToAI; });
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
    if (const std::optional<SharePermission> permission = SharePermissions::fromRawValue(access))
        center->setPermission(id, *person, permission);
    else
        center->stop(id, *person);
}

void ActivityCardModel::showPerson(const QString &personID)
{
    CommandBus::shared().postShowConnection(personID);
}
