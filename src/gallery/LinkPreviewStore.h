#pragma once

#include "AddressPolicy.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class LinkSnapshotter;
struct ProjectRecord;

// What a one-off reading of a web page gives: its title and description,
// each when the page has one.
struct PageMeta {
    std::optional<QString> title;
    std::optional<QString> description;
    bool operator==(const PageMeta &) const = default;
};

// The host of a web address without a leading "www." (in any letter case),
// as the address was written: "WWW.Example.COM" gives "Example.COM". Empty
// when the text is no address or has no host.
QString linkHost(const QString &text);
// The same for an address already read, whose host QUrl has lower-cased.
QString linkHost(const QUrl &url);

// A short name for a link: "Claude chat", "ChatGPT chat", "Google Doc" and
// the like for the chat and document services, else the host without a
// leading "www.", else "link".
QString linkLabel(const QUrl &url);

// What a fetch of a link's page left: the page's title, when it had one, and
// when the fetch finished. Kept as "<ID>.json".
struct LinkPreviewInfo {
    std::optional<QString> title;
    QDateTime fetchedAt;
    bool operator==(const LinkPreviewInfo &) const = default;

    // Compact JSON; "fetchedAt" in seconds since 1970, with a fraction.
    QByteArray toJson() const;
    static std::optional<LinkPreviewInfo> fromJson(const QByteArray &json);
};

// What a store works with besides its files. The defaults are the real ones.
struct LinkPreviewSetup {
    // Every address a fetch reaches: the page, each redirect hop, the
    // picture and the icon.
    AddressPolicy policy;
    std::function<QDateTime()> clock;
    // Renders a page that names no usable picture; none renders nothing.
    std::shared_ptr<LinkSnapshotter> snapshotter;
    // The user's "showPreviews" setting, on when absent.
    std::function<bool()> previewsEnabled;
};

// The process-wide store of link previews: a web link's title, picture and
// icon, fetched at most once a week from the page itself and kept as files
// in "LinkPreviews" beside the registry, and the user's own pictures. Views
// read titles and pictures from memory and redraw when an imlet's counter
// moves. Used on the main thread only.
class LinkPreviewStore : public QObject
{
    Q_OBJECT

public:
    static LinkPreviewStore &shared();

    // A store of its own, for tests; the application uses shared().
    explicit LinkPreviewStore(LinkPreviewSetup setup);
    ~LinkPreviewStore() override;

    // A stored preview is fetched again after this long; a failed fetch is
    // tried again after the retry pause.
    static constexpr qint64 refetchAgeSeconds = 604800;
    static constexpr qint64 retryPauseSeconds = 600;

    // "<folder>/<ID>.<extension>"; empty without a folder.
    QString filePath(const QUuid &id, const QString &extension) const;

    // The stored title and fetch time, from memory or from "<ID>.json";
    // nothing without a folder or a readable file.
    std::optional<LinkPreviewInfo> info(const QUuid &id);
    // The fetched "image" or "icon"; null while page previews are switched
    // off, without a folder, or when the file is missing or no picture.
    QImage image(const QUuid &id, const QString &extension);
    // The user's own picture, shown also while page previews are off.
    QImage customImage(const QUuid &id);

    // Starts a fetch of the record's page when every condition holds: the
    // store may fetch, previews are on, there is a folder, the record is a
    // link without a custom picture, its address is an http(s) one that is
    // not this computer's, no fetch of it runs, its stored preview is a week
    // old or missing, and its last attempt is ten minutes ago or never.
    void refreshIfNeeded(const ProjectRecord &record);
    bool isFetching(const QUuid &id) const { return m_inFlight.contains(id); }

    std::optional<QString> folder() const { return m_folder; }
    void setFolder(const std::optional<QString> &folder) { m_folder = folder; }

    bool canFetch() const { return m_canFetch; }
    void setCanFetch(bool canFetch) { m_canFetch = canFetch; }

    // Change counter per imlet; views redraw when it moves.
    int version(const QUuid &id) const { return m_versions.value(id, 0); }

    // Deletes the imlet's preview files, ignoring failures.
    void removeAll(const QUuid &id);

    // The user's own preview picture of the imlet (CustomPreviewImage), in
    // this store's folder; each change moves the imlet's counter. Without a
    // folder there is none, and setting one fails.
    bool hasCustomImage(const QUuid &id) const;
    QString customImagePath(const QUuid &id) const;
    bool setCustomImage(const QImage &image, const QUuid &id);
    void removeCustomImage(const QUuid &id);

    // Reads the page at `url` once, for the add sheet, and answers on
    // `context`'s thread with its title and description, or nothing when
    // the address is not http(s), is this computer's, is a private page or
    // an error page, or cannot be fetched within 12 seconds. Every address
    // on the way, redirects included, must be a public one. Answers exactly
    // once, never inside this call, and not at all once `context` is gone.
    // Touches no state of the store and ignores `canFetch`. Call it from a
    // thread with an event loop.
    void pageMeta(const QUrl &url, QObject *context, std::function<void(std::optional<PageMeta>)> answer);

signals:
    void versionsChanged(const QUuid &id);

private:
    struct Fetch;

    void bump(const QUuid &id);
    QDateTime now() const;
    void fetch(const QUuid &id, const QUrl &url, std::function<void()> done);
    void fetchPicture(const std::shared_ptr<Fetch> &job);
    void fetchIcon(const std::shared_ptr<Fetch> &job);
    void render(const std::shared_ptr<Fetch> &job);
    void store(const std::shared_ptr<Fetch> &job);
    QImage cachedImage(const QString &path, const QUuid &id);

    LinkPreviewSetup m_setup;
    QHash<QUuid, int> m_versions;
    std::optional<QString> m_folder;
    bool m_canFetch = false;
    QSet<QUuid> m_inFlight;
    QHash<QUuid, QDateTime> m_lastTried;
    QHash<QUuid, LinkPreviewInfo> m_infoCache;
    QHash<QString, QImage> m_imageCache;
    // Bumped by removeAll(): a fetch that started before a removal writes
    // nothing, or a removed imlet's page would be back on disk for good.
    QHash<QUuid, int> m_removals;
};
