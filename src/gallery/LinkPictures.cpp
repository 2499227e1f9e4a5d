/*
 * Decodes picture bytes within a memory limit, and downloads pictures through PageFetch within a
 * size limit.
 */
#include "LinkPictures.h"

#include <QBuffer>
#include <QImageReader>

namespace LinkPictures {

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A static setting of QImageReader: it holds for the whole process, not just for this reader.
    reader.setAllocationLimit(decodeLimitMB);
    // A header announcing more pixels than the limit allows is refused
    // before the reader allocates anything.
    const QSize size = reader.size();
    // 128 MB at 4 bytes a pixel is 33,554,432 pixels: 8192 x 4096 passes, 8192 x 4097 does not.
    // qint64 keeps the product from overflowing.
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > qint64(decodeLimitMB) * 1024 * 1024)
        return {};
    return reader.read();
}

}

void downloadPicture(const QUrl &url, PageFetchOptions options, QObject *context,
                     std::function<void(std::optional<QByteArray>)> done)
{
    // These two replace whatever limits the caller's options carry.
    options.byteLimit = LinkPictures::byteLimit;
    options.refuseAtLimit = true;
    PageFetch *fetch = PageFetch::start(url, options);
    QObject::connect(context, &QObject::destroyed, fetch, &PageFetch::cancel);
    QObject::connect(
        fetch, &PageFetch::finished, context,
        [done = std::move(done)](std::optional<FetchedPage> page) {
            if (!page || page->status != 200 || page->body.isEmpty()) {
                done(std::nullopt);
                return;
            }
            done(std::move(page->body));
        },
        Qt::QueuedConnection);
}
