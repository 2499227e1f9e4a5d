#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>

class PageSnapshotter;

// The process-wide store of page previews: a picture of a running imlet's
// own page, taken off screen and kept as "Previews/<ID>.png" beside the
// registry, so that the imlet still shows its face when it is not running.
// Views read pictures through a cache keyed by the imlet's change counter
// and redraw when it moves. Used on the main thread only.
class PreviewStore : public QObject
{
    Q_OBJECT

public:
    static PreviewStore &shared();

    // A store of its own, for tests: pictures come from `snapshotter`, and
    // `previewsEnabled` stands for the user's setting. The application uses
    // shared().
    explicit PreviewStore(std::shared_ptr<PageSnapshotter> snapshotter,
                          std::function<bool()> previewsEnabled = {});
    ~PreviewStore() override;

    // The size of every off-screen page and of its picture, here and for
    // link pages.
    static constexpr QSize pageSize{1280, 800};

    // The user's "showPreviews" setting, on when absent.
    static bool previewsEnabled();

    // Whether `url` is an http(s) address of this computer by its name:
    // localhost, a host under .localhost, or a loopback or unspecified
    // address written out. Only such pages are pictured; link pages never.
    static bool isLocalAddress(const QUrl &url);

    // "<folder>/<ID>.png".
    static QString previewFilePath(const QUuid &id, const QString &folder);

    int version(const QUuid &id) const { return m_versions.value(id, 0); }

    // The stored picture, read once per change of the imlet's counter; null
    // while previews are off or when there is no readable file.
    QImage image(const QUuid &id, const QString &folder);

    // Takes a picture of the page at `url` into `folder`, in the background,
    // when previews are on and the address is this computer's. A capture of
    // the same identifier that is still under way takes this one's place.
    // Only a page whose every document, in every frame, stays on this
    // computer is pictured; the file is written only if the identifier's
    // picture was not deleted meanwhile.
    void capture(const QUuid &projectID, const QUrl &url, const QString &folder);
    bool isCapturing(const QUuid &projectID) const { return m_capturing.contains(projectID); }

    // Deletes "<ID>.png" in `folder`, ignoring failures; views reload either
    // way, and a capture still under way for it writes nothing.
    void deletePreview(const QUuid &projectID, const QString &folder);

signals:
    void versionsChanged(const QUuid &id);
    void captureRequested(const QUuid &projectID, const QUrl &url);

private:
    PreviewStore();

    void bump(const QUuid &id);

    std::shared_ptr<PageSnapshotter> m_snapshotter;
    std::function<bool()> m_previewsEnabled;
    QHash<QUuid, int> m_versions;
    QSet<QUuid> m_capturing;
    // Bumped by deletePreview(): a capture that began before a deletion
    // writes nothing, or a removed imlet's picture would stay on disk.
    QHash<QUuid, int> m_removals;
    QCache<QString, QImage> m_cache;
};
