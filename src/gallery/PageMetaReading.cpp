/*
 * Fetches a page, parses it on a pool thread and hands title and description back on the context's
 * thread. The steps after the fetch hang on the context, so destroying it cancels the fetch or
 * drops the answer.
 */
#include "PageMetaReading.h"

#include "LinkMeta.h"
#include "LinkRules.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>

std::optional<PageMeta> pageMetaFrom(const FetchedPage &page)
{
    // The status belongs to the final address, so the requested one is judged without it. A
    // private link that redirects to a public page still gives nothing.
    if (looksLikeSignInWall(page.finalURL, page.status) || looksLikeSignInWall(page.requestedURL, std::nullopt))
        return std::nullopt;
    if (page.status >= 400)
        return std::nullopt;
    // Invalid UTF-8, and a character cut at the byte limit, become U+FFFD.
    const LinkMeta meta = LinkMeta::parse(QString::fromUtf8(page.body), page.finalURL);
    return PageMeta{meta.title, meta.description};
}

void readPageMeta(const QUrl &url, const PageFetchOptions &options, QObject *context,
                  std::function<void(std::optional<PageMeta>)> answer)
{
    PageFetch *fetch = PageFetch::start(url, options);
    QObject::connect(context, &QObject::destroyed, fetch, &PageFetch::cancel);
    QObject::connect(
        fetch, &PageFetch::finished, context,
        [context, answer = std::move(answer)](std::optional<FetchedPage> page) {
            if (!page) {
                answer(std::nullopt);
                return;
            }
            // A watcher owned by the context: when the context goes, so does
            // the answer.
            auto *watcher = new QFutureWatcher<std::optional<PageMeta>>(context);
            QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, answer] {
                answer(watcher->result());
                watcher->deleteLater();
            });
            // The page is moved into the task, so the pool thread shares nothing with the fetch,
            // which deletes itself.
            watcher->setFuture(QtConcurrent::run([page = std::move(*page)] { return pageMetaFrom(page); }));
        },
        Qt::QueuedConnection);
}
