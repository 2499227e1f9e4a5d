#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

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

// The process-wide store of link previews (a web link's title, picture and
// icon kept as files in "LinkPreviews" beside the registry). Fetching comes
// with the gallery; what is here is the folder, the fetch permission, the
// removal of an imlet's files and the one-off reading of a page.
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
    LinkPreviewStore() = default;

    QHash<QUuid, int> m_versions;
    std::optional<QString> m_folder;
    bool m_canFetch = false;
};
