#pragma once

#include "LinkPreviewStore.h"
#include "PageFetch.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

// What a page's answer gives for the one-off reading: its title and
// description, or nothing for a private page (a sign-in wall by status,
// host or path, at the final or the requested address) or an error page,
// whose title would name an imlet "Access denied" or "Not Found".
std::optional<PageMeta> pageMetaFrom(const FetchedPage &page);

// Reads the page at `url` with `options` and answers exactly once on
// `context`'s thread, or never when `context` is destroyed first (the fetch
// then stops). The page is read off the calling thread. No check of local
// addresses by name happens here beyond `options.policy`: this is the part of
// LinkPreviewStore::pageMeta that tests reach with a server of their own.
void readPageMeta(const QUrl &url, const PageFetchOptions &options, QObject *context,
                  std::function<void(std::optional<PageMeta>)> answer);
