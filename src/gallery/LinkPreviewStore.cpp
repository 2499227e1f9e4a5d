/*
 * Fetches link previews, keeps them as files and serves them from memory. A fetch runs as a chain
 * of asynchronous steps, from refreshIfNeeded through fetch, fetchPicture, fetchIcon and render to
 * store, which share one Fetch object and go on without a picture or icon that fails. Results
 * reach the disk and the caches only in store, which then moves the imlet's version counter. That
 * counter is part of the picture cache's key, so a change to a picture file must be followed by
 * bump. The chain has to end in the job's `done`, or the imlet stays marked as in flight and is
 * not fetched again.
 */
#include "LinkPreviewStore.h"

#include "AtomicFile.h"
#include "CustomPreviewImage.h"
#include "Defaults.h"
#include "LinkMeta.h"
#include "LinkPictures.h"
#include "LinkRules.h"
#include "LinkSnapshotter.h"
#include "PageMetaReading.h"
#include "PageSnapshotter.h"
#include "PreviewStore.h"
#include "ProjectRecord.h"
#include "UuidText.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>

namespace {

using namespace std::chrono_literals;

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The whole of a small regular file. A link, a pipe or a device where the
// file should be is not read: a pipe would block the main thread.
std::optional<QByteArray> readSmallFile(const QString &path, qint64 most)
{
    // O_NOFOLLOW makes the open fail when the file itself is a link, and O_NONBLOCK lets the open
    // of a pipe without a writer return at once, so that fstat can then turn it down.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    // The checks ask the open descriptor, not the path, so they hold for the very file that is
    // read below even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > most) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    // Once open succeeds, QFile owns the descriptor and closes it. Until then each early return
    // has to close it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // Bounded again, as the file may have grown since its size was checked.
    return file.read(most);
}

// True for the service's host and its subdomains. The added dot keeps "mynotion.so" from passing
// as "notion.so". Expects `host` in lower case, as the comparison is exact.
bool hostIs(const QString &host, const char *service)
{
    const QLatin1String name(service);
    return host == name || host.endsWith(QLatin1Char('.') + name);
}

// The host as written in `text`, or nothing when it cannot be cut out: QUrl
// lower-cases hosts when it reads them.
std::optional<QString> writtenHost(const QString &text, const QString &parsedHost)
{
    const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return std::nullopt;
    const qsizetype start = schemeEnd + 3;
    qsizetype end = start;
    while (end < text.size() && text.at(end) != QLatin1Char('/') && text.at(end) != QLatin1Char('?')
           && text.at(end) != QLatin1Char('#'))
        ++end;
    QString authority = text.mid(start, end - start);
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    // A closing bracket at the end means an IPv6 address without a port, whose last colon belongs
    // to the address.
    if (colon >= 0 && !authority.endsWith(QLatin1Char(']')))
        authority.truncate(colon);
    // Guards the cutting above: a result that differs from QUrl's host in more than letter case is
    // not used, and linkHost falls back to the parsed host.
    if (authority.compare(parsedHost, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return authority;
}

} // namespace

QString linkHost(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    QString host = writtenHost(text.trimmed(), url.host()).value_or(url.host());
    if (host.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        host.remove(0, 4);
    return host;
}

QString linkHost(const QUrl &url)
{
    return linkHost(url.toString(QUrl::FullyEncoded));
}

QString linkLabel(const QUrl &url)
{
    QString host = url.host().toLower();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    const QStringList pieces = url.path().toLower().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // value() gives an empty string past the end, so short paths need no check of their own.
    const QString first = pieces.value(0);
    const QString second = pieces.value(1);
    // Other pages of the service fall through to the plain host: "/chat/1" gives "Claude chat",
    // "/settings" gives "claude.ai".
    if (hostIs(host, "claude.ai")) {
        if (first == QLatin1String("artifact") || (first == QLatin1String("public") && second == QLatin1String("artifacts")))
            return QStringLiteral("Claude artifact");
        if (first == QLatin1String("chat"))
            return QStringLiteral("Claude chat");
    }
    if ((hostIs(host, "chatgpt.com") || hostIs(host, "chat.openai.com"))
        && (first == QLatin1String("c") || first == QLatin1String("share")))
        return QStringLiteral("ChatGPT chat");
    if (hostIs(host, "docs.google.com"))
        return QStringLiteral("Google Doc");
    if (hostIs(host, "drive.google.com"))
        return QStringLiteral("Google Drive");
    if (hostIs(host, "notion.so"))
        return QStringLiteral("Notion page");
    return host.isEmpty() ? QStringLiteral("link") : host;
}

QByteArray LinkPreviewInfo::toJson() const
{
    QJsonObject object;
    if (title)
        object.insert(QStringLiteral("title"), *title);
    object.insert(QStringLiteral("fetchedAt"), double(fetchedAt.toMSecsSinceEpoch()) / 1000.0);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<LinkPreviewInfo> LinkPreviewInfo::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue fetchedAt = object.value(QStringLiteral("fetchedAt"));
    const QJsonValue title = object.value(QStringLiteral("title"));
    // The bound keeps the conversion below in range: 1e13 seconds are 1e16 milliseconds, well
    // within qint64, while a larger number could overflow.
    if (!fetchedAt.isDouble() || !std::isfinite(fetchedAt.toDouble()) || std::abs(fetchedAt.toDouble()) > 1e13)
        return std::nullopt;
    // A missing or null title is read as no title. Another type makes the whole record unusable.
    if (!title.isUndefined() && !title.isNull() && !title.isString())
        return std::nullopt;
    LinkPreviewInfo info;
    if (title.isString())
        info.title = title.toString();
    // Rounding, not truncating, gives back the millisecond that toJson() divided by 1000, as most
    // such fractions have no exact binary form.
    info.fetchedAt = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(fetchedAt.toDouble() * 1000.0)), Qt::UTC);
    return info;
}

// The work of one fetch, carried from step to step.
struct LinkPreviewStore::Fetch {
    QUuid id;
    // The imlet's count in m_removals when the fetch began. store() compares it with the current
    // one.
    int removals = 0;
    FetchedPage page;
    LinkMeta meta;
    // Set when the page looks like a sign-in wall. render() then takes no snapshot of it.
    bool isPrivate = false;
    // Both hold the bytes as received, and only once they have decoded as a picture.
    std::optional<QByteArray> image;
    std::optional<QByteArray> icon;
    std::function<void()> done;
};

LinkPreviewStore &LinkPreviewStore::shared()
{
    // Created on first use and never deleted, so its destructor does not run at exit. It fetches
    // nothing until it has been given a folder and setCanFetch(true).
    static LinkPreviewStore *store = [] {
        LinkPreviewSetup setup;
        setup.snapshotter = std::make_shared<BrowserLinkSnapshotter>(PageSnapshotter::shared(), setup.policy);
        return new LinkPreviewStore(std::move(setup));
    }();
    return *store;
}

LinkPreviewStore::LinkPreviewStore(LinkPreviewSetup setup)
    : m_setup(std::move(setup))
{
    // Fills in the parts left empty, so the other methods can call all three without checking.
    if (!m_setup.clock)
        m_setup.clock = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_setup.snapshotter)
        m_setup.snapshotter = std::make_shared<NoLinkSnapshotter>();
    if (!m_setup.previewsEnabled)
        m_setup.previewsEnabled = [] { return Defaults::shared().boolValue(QStringLiteral("showPreviews")).value_or(true); };
}

LinkPreviewStore::~LinkPreviewStore() = default;

QDateTime LinkPreviewStore::now() const
{
    return m_setup.clock();
}

void LinkPreviewStore::bump(const QUuid &id)
{
    // Counted before the signal goes out, so a listener that asks for version() or a picture
    // already gets the new state. The first change of an imlet gives 1.
    ++m_versions[id];
    emit versionsChanged(id);
}

QString LinkPreviewStore::filePath(const QUuid &id, const QString &extension) const
{
    if (!m_folder)
        return QString();
    return *m_folder + QLatin1Char('/') + uuidText(id) + QLatin1Char('.') + extension;
}

void LinkPreviewStore::removeAll(const QUuid &id)
{
    if (m_folder) {
        for (const char *extension : {"json", "image", "icon", "custom.png"})
            QFile::remove(filePath(id, QLatin1String(extension)));
    }
    m_infoCache.remove(id);
    // A running fetch is not stopped; the new count makes store() throw its result away.
    // m_lastTried is kept, so a new fetch still waits out the retry pause.
    ++m_removals[id];
    bump(id);
}

std::optional<LinkPreviewInfo> LinkPreviewStore::info(const QUuid &id)
{
    // Memory wins over the file, so a "json" file changed by other means goes unnoticed once its
    // record is cached.
    if (const auto cached = m_infoCache.constFind(id); cached != m_infoCache.constEnd())
        return *cached;
    if (!m_folder)
        return std::nullopt;
    const std::optional<QByteArray> json = readSmallFile(filePath(id, QStringLiteral("json")), 1024 * 1024);
    if (!json)
        return std::nullopt;
    const std::optional<LinkPreviewInfo> info = LinkPreviewInfo::fromJson(*json);
    // Only a readable record is cached. After a miss the next call looks on disk again.
    if (info)
        m_infoCache.insert(id, *info);
    return info;
}

QImage LinkPreviewStore::cachedImage(const QString &path, const QUuid &id)
{
    // The version in the key retires old pictures: after a bump from 3 to 4 the lookup for "#4"
    // misses and the file is read again.
    const QString key = path + QLatin1Char('#') + QString::number(version(id));
    if (const auto cached = m_imageCache.constFind(key); cached != m_imageCache.constEnd())
        return *cached;
    const QImage picture = CustomPreviewImage::readPictureFile(path);
    // A null picture is not kept, so a file that appears later is found without a bump.
    if (!picture.isNull())
        m_imageCache.insert(key, picture);
    return picture;
}

QImage LinkPreviewStore::image(const QUuid &id, const QString &extension)
{
    if (!m_setup.previewsEnabled() || !m_folder)
        return {};
    return cachedImage(filePath(id, extension), id);
}

QImage LinkPreviewStore::customImage(const QUuid &id)
{
    if (!hasCustomImage(id))
        return {};
    return cachedImage(customImagePath(id), id);
}

void LinkPreviewStore::refreshIfNeeded(const ProjectRecord &record)
{
    if (!m_canFetch || !m_setup.previewsEnabled() || !m_folder || record.category() != ImletCategory::link)
        return;
    if (hasCustomImage(record.id))
        return;
    // Strict parsing, so an address with a bare space, for instance, is refused rather than
    // repaired.
    const QUrl url(record.launch.target, QUrl::StrictMode);
    if (record.launch.target.isEmpty() || !url.isValid() || !isWebScheme(url) || PreviewStore::isLocalAddress(url))
        return;
    if (m_inFlight.contains(record.id))
        return;
    const QDateTime current = now();
    // A stored date in the future counts as fresh.
    if (const auto stored = info(record.id);
        stored && stored->fetchedAt.msecsTo(current) < refetchAgeSeconds * 1000)
        return;
    // A page that gave no answer leaves no record on disk, so this in-memory time is what spaces
    // out the attempts: 599 seconds after the last one it returns, at 600 it goes on. A restart
    // forgets it.
    if (const auto tried = m_lastTried.constFind(record.id);
        tried != m_lastTried.constEnd() && tried->msecsTo(current) < retryPauseSeconds * 1000)
        return;

    // Both marks are set before fetch() starts, because fetch() can call `done` before it returns.
    // A mark set after that would never be taken out.
    m_lastTried.insert(record.id, current);
    m_inFlight.insert(record.id);
    const QUuid id = record.id;
    fetch(id, url, [this, id] { m_inFlight.remove(id); });
}

void LinkPreviewStore::fetch(const QUuid &id, const QUrl &url, std::function<void()> done)
{
    if (!m_folder) {
        done();
        return;
    }
    auto job = std::make_shared<Fetch>();
    job->id = id;
    // An imlet that was never removed counts as 0.
    job->removals = m_removals.value(id);
    job->done = std::move(done);

    PageFetchOptions options;
    options.policy = m_setup.policy;
    options.transferTimeout = 8s;
    options.overallTimeout = 15s;
    PageFetch *page = PageFetch::start(url, options);
    connect(this, &QObject::destroyed, page, &PageFetch::cancel);
    connect(page, &PageFetch::finished, this, [this, job](std::optional<FetchedPage> answer) {
        // Without an answer nothing is written, and an earlier preview stays as it was.
        if (!answer) {
            job->done();
            return;
        }
        job->page = std::move(*answer);
        // Invalid UTF-8, and a character cut at the byte limit, become U+FFFD.
        job->meta = LinkMeta::parse(QString::fromUtf8(job->page.body), job->page.finalURL);
        // Both ends of a redirect are tested: the address finally reached, with its status, and
        // the one asked for, which has no status of its own.
        job->isPrivate = looksLikeSignInWall(job->page.finalURL, job->page.status)
            || looksLikeSignInWall(job->page.requestedURL, std::nullopt);
        fetchPicture(job);
    }, Qt::QueuedConnection);
}

void LinkPreviewStore::fetchPicture(const std::shared_ptr<Fetch> &job)
{
    const int status = job->page.status;
    // A 4xx page, such as a 404, gets no picture of its own, but a 503 page still may. The icon is
    // fetched in either case.
    const bool mayPicture = !(status >= 400 && status <= 499) && !isSignInHost(job->page.finalURL)
        && !isSignInHost(job->page.requestedURL);
    if (!mayPicture || !job->meta.image) {
        fetchIcon(job);
        return;
    }
    PageFetchOptions options;
    options.policy = m_setup.policy;
    options.overallTimeout = 15s;
    downloadPicture(*job->meta.image, options, this, [this, job](std::optional<QByteArray> data) {
        // Bytes that do not decode are dropped here, so render() sees no image and may take a
        // snapshot instead.
        if (data && !LinkPictures::decode(*data).isNull())
            job->image = std::move(data);
        fetchIcon(job);
    });
}

void LinkPreviewStore::fetchIcon(const std::shared_ptr<Fetch> &job)
{
    if (!job->meta.icon) {
        render(job);
        return;
    }
    PageFetchOptions options;
    options.policy = m_setup.policy;
    options.overallTimeout = 15s;
    downloadPicture(*job->meta.icon, options, this, [this, job](std::optional<QByteArray> data) {
        // A failed icon does not hold up the rest. store() then leaves the icon file of an earlier
        // fetch in place.
        if (data && !LinkPictures::decode(*data).isNull())
            job->icon = std::move(data);
        render(job);
    });
}

void LinkPreviewStore::render(const std::shared_ptr<Fetch> &job)
{
    // A snapshot is only the fallback for a page without a usable picture of its own.
    if (job->image || job->isPrivate) {
        store(job);
        return;
    }
    m_setup.snapshotter->snapshot(job->page.finalURL, this, [this, job](std::optional<QByteArray> png) {
        // The snapshot has to pass the same decoding test as a downloaded picture.
        if (png && !LinkPictures::decode(*png).isNull())
            job->image = std::move(png);
        store(job);
    });
}

void LinkPreviewStore::store(const std::shared_ptr<Fetch> &job)
{
    const QUuid &id = job->id;
    // Tested before anything is written. If removeAll() ran meanwhile, the job holds 0 and the
    // table 1, and the result is dropped, but `done` still has to clear the in-flight mark.
    if (m_removals.value(id) != job->removals) {
        job->done();
        return;
    }
    // An error page's title ("Access denied", "Not Found") would rename the
    // card for a week: only a real page's title replaces the earlier one.
    const std::optional<QString> earlierTitle = info(id).value_or(LinkPreviewInfo{}).title;
    // The folder may have been unset while the fetch ran. The title and time are then kept in
    // memory only.
    if (m_folder) {
        AtomicFile::makePrivateFolder(*m_folder);
        bool stored = false;
        // `stored` stays false when the write fails as well, so the old picture is then removed
        // too.
        if (job->image)
            stored = bool(AtomicFile::write(filePath(id, QStringLiteral("image")), *job->image, 0600));
        if (job->icon)
            AtomicFile::write(filePath(id, QStringLiteral("icon")), *job->icon, 0600);
        // An earlier picture must not outlive the page that had it.
        if (!stored)
            QFile::remove(filePath(id, QStringLiteral("image")));
    }
    // From here on the local variable hides the method info(), so the earlier title has to be read
    // above, which is also before the record is overwritten.
    LinkPreviewInfo info;
    // A 200 page without a title clears the earlier one, while a 404 keeps it.
    info.title = job->page.status < 400 ? job->meta.title : earlierTitle;
    // Error pages get a date too, so they are asked for again after a week, not after the retry
    // pause.
    info.fetchedAt = now();
    if (m_folder)
        AtomicFile::write(filePath(id, QStringLiteral("json")), info.toJson(), 0600);
    // The cache is filled before bump(), so listeners that call info() find the new title.
    // isFetching() is still true for them, as `done` comes last.
    m_infoCache.insert(id, info);
    bump(id);
    job->done();
}

bool LinkPreviewStore::hasCustomImage(const QUuid &id) const
{
    return m_folder && CustomPreviewImage::exists(*m_folder, id);
}

QString LinkPreviewStore::customImagePath(const QUuid &id) const
{
    return m_folder ? CustomPreviewImage::path(*m_folder, id) : QString();
}

bool LinkPreviewStore::setCustomImage(const QImage &image, const QUuid &id)
{
    if (!m_folder || !CustomPreviewImage::write(*m_folder, id, image))
        return false;
    // After the write, so that views redraw with the new file. A failed write moves no counter.
    bump(id);
    return true;
}

void LinkPreviewStore::removeCustomImage(const QUuid &id)
{
    if (m_folder)
        CustomPreviewImage::remove(*m_folder, id);
    // Moves the counter even when there was nothing to delete. Without a custom picture,
    // refreshIfNeeded() may fetch the page again.
    bump(id);
}

void LinkPreviewStore::pageMeta(const QUrl &url, QObject *context,
                                std::function<void(std::optional<PageMeta>)> answer)
{
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || PreviewStore::isLocalAddress(url)) {
        // Queued, so a refusal arrives the same way as a real answer, after this call has
        // returned.
        QMetaObject::invokeMethod(
            context, [answer = std::move(answer)] { answer(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    PageFetchOptions options;
    options.policy = m_setup.policy;
    options.transferTimeout = 8s;
    options.overallTimeout = 12s;
    readPageMeta(url, options, context, std::move(answer));
}
