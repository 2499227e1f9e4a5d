#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// The process-wide store of link previews (a web link's title, picture and
// icon kept as files in "LinkPreviews" beside the registry). Fetching comes
// with the gallery; what is here is the folder, the fetch permission and the
// removal of an imlet's files.
class LinkPreviewStore : public QObject
{
    Q_OBJECT

public:
    static LinkPreviewStore &shared();

    std::optional<QString> folder() const { return m_folder; }
    void setFolder(const std::optional<QString> &folder) { m_folder = folder; }

    bool canFetch() const { return m_canFetch; }
    void setCanFetch(bool canFetch) { m_canFetch = canFetch; }

    // Change counter per imlet; views redraw when it moves.
    int version(const QUuid &id) const { return m_versions.value(id, 0); }

    // Deletes the imlet's preview files, ignoring failures.
    void removeAll(const QUuid &id);

signals:
    void versionsChanged(const QUuid &id);

private:
    LinkPreviewStore() = default;

    QHash<QUuid, int> m_versions;
    std::optional<QString> m_folder;
    bool m_canFetch = false;
};
