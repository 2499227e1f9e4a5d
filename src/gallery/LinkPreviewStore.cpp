#include "LinkPreviewStore.h"

#include "CustomPreviewImage.h"
#include "PageMetaReading.h"
#include "PreviewStore.h"
#include "UuidText.h"

#include <QFile>

namespace {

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
    if (colon >= 0 && !authority.endsWith(QLatin1Char(']')))
        authority.truncate(colon);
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

LinkPreviewStore &LinkPreviewStore::shared()
{
    static LinkPreviewStore *store = new LinkPreviewStore;
    return *store;
}

void LinkPreviewStore::removeAll(const QUuid &id)
{
    if (m_folder) {
        const QString base = *m_folder + QLatin1Char('/') + uuidText(id);
        for (const char *extension : {".json", ".image", ".icon", ".custom.png"})
            QFile::remove(base + QLatin1String(extension));
    }
    ++m_versions[id];
    emit versionsChanged(id);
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
    ++m_versions[id];
    emit versionsChanged(id);
    return true;
}

void LinkPreviewStore::removeCustomImage(const QUuid &id)
{
    if (m_folder)
        CustomPreviewImage::remove(*m_folder, id);
    ++m_versions[id];
    emit versionsChanged(id);
}

void LinkPreviewStore::pageMeta(const QUrl &url, QObject *context,
                                std::function<void(std::optional<PageMeta>)> answer)
{
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || PreviewStore::isLocalAddress(url)) {
        QMetaObject::invokeMethod(
            context, [answer = std::move(answer)] { answer(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    readPageMeta(url, PageFetchOptions{}, context, std::move(answer));
}
