#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

// The process-wide store of page previews ("Previews/<ID>.png" beside the
// registry). Capturing comes with the gallery; what is here is the deletion
// of an imlet's picture.
class PreviewStore : public QObject
{
    Q_OBJECT

public:
    static PreviewStore &shared();

    int version(const QUuid &id) const { return m_versions.value(id, 0); }

    // Deletes "<ID>.png" in `folder`, ignoring failures; views reload either way.
    void deletePreview(const QUuid &projectID, const QString &folder);

signals:
    void versionsChanged(const QUuid &id);

private:
    PreviewStore() = default;

    QHash<QUuid, int> m_versions;
};
