/*
 * Serves stored page pictures to views and takes new ones through the snapshotter. capture()
 * writes a PNG, then bump() raises that identifier's counter and emits versionsChanged. A view
 * that reacts by calling image() gets a new cache key, and so a fresh read from disk. Deleting
 * moves the same counter, plus a second one that a capture under way compares when its picture
 * arrives.
 */
#include "PreviewStore.h"

#include "AtomicFile.h"
#include "Defaults.h"
#include "PageSnapshotter.h"
#include "UuidText.h"

#include <QFile>
#include <QImageReader>

#include <climits>

using namespace std::chrono_literals;

PreviewStore &PreviewStore::shared()
{
    static PreviewStore *store = new PreviewStore;
    return *store;
}

PreviewStore::PreviewStore()
    : PreviewStore(PageSnapshotter::shared())
{
}

// Without a function of its own the store asks the saved setting at each image() and capture(), so
// a change counts from the next call.
PreviewStore::PreviewStore(std::shared_ptr<PageSnapshotter> snapshotter, std::function<bool()> previewsEnabled)
    : m_snapshotter(std::move(snapshotter))
    , m_previewsEnabled(previewsEnabled ? std::move(previewsEnabled) : std::function<bool()>(&PreviewStore::previewsEnabled))
{
    // A changed counter changes the key, so old entries are never hit again.
    m_cache.setMaxCost(INT_MAX);
}

PreviewStore::~PreviewStore() = default;

bool PreviewStore::previewsEnabled()
{
    return Defaults::shared().boolValue(QStringLiteral("showPreviews")).value_or(true);
}

bool PreviewStore::isLocalAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // QUrl gives an IPv6 host without its brackets; both forms count.
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    for (const char *local : {"localhost", "127.0.0.1", "::1", "[::1]", "0.0.0.0"}) {
        if (host == QLatin1String(local))
            return true;
    }
    // The leading dot matters: "app.localhost" passes, "notlocalhost" does not.
    return host.endsWith(QLatin1String(".localhost"));
}

QString PreviewStore::previewFilePath(const QUuid &id, const QString &folder)
{
    return folder + QLatin1Char('/') + uuidText(id) + QStringLiteral(".png");
}

QImage PreviewStore::image(const QUuid &id, const QString &folder)
{
    if (!m_previewsEnabled())
        return {};
    const QString path = previewFilePath(id, folder);
    // At counter 2 the key ends in "#2"; after the next bump it ends in "#3" and misses.
    const QString key = path + QLatin1Char('#') + QString::number(version(id));
    if (const QImage *cached = m_cache.object(key))
        return *cached;
    QImageReader reader(path);
    const QImage picture = reader.read();
    // A failed read is not cached, so the next call tries the file again.
    if (picture.isNull())
        return {};
    m_cache.insert(key, new QImage(picture), 1);
    return picture;
}

void PreviewStore::capture(const QUuid &projectID, const QUrl &url, const QString &folder)
{
    if (!m_previewsEnabled() || !isLocalAddress(url) || m_capturing.contains(projectID))
        return;
    // Marked before the signal goes out, so a slot that calls capture() again for this identifier
    // returns early.
    m_capturing.insert(projectID);
    emit captureRequested(projectID, url);

    PageShot shot;
    shot.url = url;
    // Every document of every frame, redirects included, stays on this
    // computer: a local page must not lead the capture out to the network.
    shot.policy = [](const QUrl &request, QObject *, std::function<void(bool)> verdict) {
        verdict(isLocalAddress(request));
    };
    shot.settle = 1500ms;
    shot.limit = 20s;
    // If this is 0 now and deletePreview() makes it 1 meanwhile, the comparison in the answer
    // fails and the picture is dropped.
    const int removals = m_removals.value(projectID);
    const QString file = previewFilePath(projectID, folder);
    m_snapshotter->snapshot(shot, this, [this, projectID, removals, file](std::optional<QByteArray> png) {
        m_capturing.remove(projectID);
        if (!png || png->isEmpty() || m_removals.value(projectID) != removals)
            return;
        // The counter moves only after a successful write, so views that reload find the new file;
        // a failed write leaves them with what they had.
        if (AtomicFile::write(file, *png, 0600))
            bump(projectID);
    });
}

void PreviewStore::deletePreview(const QUuid &projectID, const QString &folder)
{
    QFile::remove(previewFilePath(projectID, folder));
    ++m_removals[projectID];
    bump(projectID);
}

void PreviewStore::bump(const QUuid &id)
{
    // Raised before the signal, because slots may read version() at once.
    ++m_versions[id];
    emit versionsChanged(id);
}
