// What the registry keeps of the people who open its shared imlets.
#include "RegistryStore.h"

#include "UuidText.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>

namespace {

// A viewer's page asks for many files at once; one visit should not
// announce itself for each of them.
constexpr qint64 kVisitRefreshSeconds = 10;

}

void RegistryStore::clearQuietStart(const QUuid &id)
{
    m_quietStarts.remove(id);
}

void RegistryStore::recordVisit(const QUuid &projectID, const QString &key, const QString &name,
                                const std::optional<QString> &detail, bool viaPhone, const QDateTime &at)
{
    QMap<QString, Visit> &visits = m_presence[projectID];
    const auto it = visits.find(key);
    if (it == visits.end()) {
        visits.insert(key, Visit{name, detail.value_or(QString()), viaPhone, at, at});
    } else {
        // A time that cannot be compared (an invalid one) moves nothing.
        if (!it->lastSeen.isValid() || !at.isValid() || it->lastSeen.msecsTo(at) < kVisitRefreshSeconds * 1000)
            return;
        it->lastSeen = at;
    }
    emit presenceChanged();
}

void RegistryStore::receiveFeedback(const QUuid &imletID, const QString &from, const std::optional<QString> &mac,
                                    const QString &note, const QDateTime &receivedAt,
                                    const std::optional<QByteArray> &image)
{
    FeedbackNote feedback;
    feedback.id = QUuid::createUuid();
    feedback.imletID = imletID;
    feedback.from = from;
    feedback.mac = mac;
    feedback.note = note;
    feedback.receivedAt = receivedAt;
    if (image && !image->isEmpty()) {
        const QString name = uuidText(feedback.id) + QStringLiteral(".jpg");
        QDir().mkpath(feedbackFolder());
        QSaveFile file(feedbackFolder() + QLatin1Char('/') + name);
        // A picture that cannot be kept costs only the picture.
        if (file.open(QIODevice::WriteOnly) && file.write(*image) == image->size() && file.commit())
            feedback.imageFile = name;
    }
    m_feedbackNotes[imletID].append(feedback);
    emit feedbackNotesChanged();

    const auto record = std::find_if(m_projects.cbegin(), m_projects.cend(),
                                     [&](const ProjectRecord &r) { return r.id == imletID; });
    if (record != m_projects.cend())
        setNotice(QStringLiteral("%1 sent feedback on %2").arg(from, record->name));
}
