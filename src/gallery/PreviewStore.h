#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

// The process-wide store of page previews ("Previews/<ID>.png" beside the
// registry). Capturing comes with the gallery; what is here is the deletion
// of an imlet's picture and the entry point the store calls.
class PreviewStore : public QObject
{
    Q_OBJECT

public:
    static PreviewStore &shared();

    // Whether `url` is an http(s) address of this computer by its name:
    // localhost, a host under .localhost, or a loopback or unspecified
    // address written out. Only such pages are pictured; link pages never.
    static bool isLocalAddress(const QUrl &url);

    int version(const QUuid &id) const { return m_versions.value(id, 0); }

    // Takes a picture of the page at `url` into `folder`.
    void capture(const QUuid &projectID, const QUrl &url, const QString &folder);
    // Deletes "<ID>.png" in `folder`, ignoring failures; views reload either way.
    void deletePreview(const QUuid &projectID, const QString &folder);

signals:
    void versionsChanged(const QUuid &id);
    void captureRequested(const QUuid &projectID, const QUrl &url);

private:
    PreviewStore() = default;

    QHash<QUuid, int> m_versions;
};
