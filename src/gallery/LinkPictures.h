#pragma once

#include "PageFetch.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

// Pictures a page names are outside data, stored and decoded again later.
namespace LinkPictures {

// A picture file must stay below this size.
inline constexpr qint64 byteLimit = 8000000;
// The most memory one decoded picture may take at 4 bytes a pixel, whatever
// its file's own depth (views draw it at that depth), checked from the
// file's header before any pixel is decoded.
inline constexpr int decodeLimitMB = 128;

// Decodes `bytes` as a picture under the allocation limit; null when they
// are no picture, or one too large to decode.
QImage decode(const QByteArray &bytes);

}

// Downloads one picture the way link previews do (the options' policy on
// every hop, no cookies, the browser identity) and answers exactly once on
// `context`'s thread, or not at all once `context` is gone: the body when
// the final answer is 200 and the body holds 1 to 7,999,999 bytes; nothing
// otherwise. A body that arrives or is announced at 8,000,000 bytes or more
// is not read further.
void downloadPicture(const QUrl &url, PageFetchOptions options, QObject *context,
                     std::function<void(std::optional<QByteArray>)> done);
