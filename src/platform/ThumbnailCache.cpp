/*
 * Finds a ready-made thumbnail without writing anything. lookup turns the path into a URI, hashes
 * that into a file name and tries the name in each fitting size folder. readEntry checks an
 * entry's own texts, gathered by pngTexts, against the URI and modification time before the
 * picture is decoded.
 */
#include "ThumbnailCache.h"

#include "ThumbnailFile.h"
#include "XdgPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <string_view>
#include <vector>

namespace ThumbnailCache {

namespace {

bool keptAsIs(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!$&'()*+,-./:=@_~").find(c) != std::string_view::npos;
}

// Thumbnails of even the largest size are a few megabytes.
constexpr qint64 kMaxEntryBytes = 64 * 1024 * 1024;

// The tEXt chunks before the pixels of a PNG, keys to texts. Qt's reader
// cuts keys at a colon, and both keys here have two.
QHash<QByteArray, QByteArray> pngTexts(const QByteArray &png)
{
    QHash<QByteArray, QByteArray> texts;
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!png.startsWith(signature))
        return texts;
    qsizetype at = signature.size();
    while (at + 8 <= png.size()) {
        const auto byte = [&](qsizetype i) { return quint32(static_cast<unsigned char>(png[at + i])); };
        const quint32 length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        const QByteArray type = png.mid(at + 4, 4);
        // The texts wanted stand before the pixels, so the walk stops at the first IDAT.
        if (type == "IDAT" || type == "IEND" || length > quint32(png.size() - at - 12))
            break;
        if (type == "tEXt") {
            const QByteArray body = png.mid(at + 8, length);
            const qsizetype zero = body.indexOf('\0');
            // A zero byte parts key from text; a chunk without one, or with an empty key, is
            // skipped.
            if (zero > 0)
                texts.insert(body.left(zero), body.mid(zero + 1));
        }
        // Length, type and checksum take four bytes each, so a chunk with 20 bytes of data moves
        // `at` on by 32.
        at += 12 + qsizetype(length);
    }
    return texts;
}

QImage readEntry(const QString &entry, const QByteArray &uri, qint64 mtime)
{
    std::unique_ptr<QFile> file = ThumbnailFile::openRegular(entry);
    if (!file || file->size() > kMaxEntryBytes)
        return {};
    const QByteArray png = file->readAll();
    const QHash<QByteArray, QByteArray> texts = pngTexts(png);
    // A missing text reads as an empty array, which cannot equal the URI, as lookup has already
    // turned away an empty one.
    if (texts.value("Thumb::URI") != uri)
        return {};
    if (texts.value("Thumb::MTime").trimmed() != QByteArray::number(mtime))
        return {};
    return QImage::fromData(png, "PNG");
}

}

QByteArray fileUri(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    QByteArray uri("file://");
    // Works on the encoded bytes, not on characters: an "é" stored as the UTF-8 bytes C3 A9
    // becomes %C3%A9, and a space becomes %20.
    for (const char c : QFile::encodeName(path)) {
        if (keptAsIs(c)) {
            uri += c;
        } else {
            static const char hex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0xF];
        }
    }
    return uri;
}

QImage lookup(const QString &path, const QSize &pixels, bool smaller)
{
    const QByteArray uri = fileUri(path);
    const std::optional<qint64> mtime = ThumbnailFile::modifiedSeconds(path);
    if (uri.isEmpty() || !mtime)
        return {};
    const int need = std::max(pixels.width(), pixels.height());
    std::vector<const Size *> folders;
    // For 200 by 150 pixels `need` is 200: large, x-large and xx-large are taken, or with
    // `smaller` just normal.
    for (const Size &size : kSizes)
        if ((size.pixels >= need) != smaller)
            folders.push_back(&size);
    // kSizes ascends, so reversing puts the largest of the smaller sizes, the closest to `need`,
    // first.
    if (smaller)
        std::reverse(folders.begin(), folders.end());

    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
    const QDir root(XdgPaths::cacheHome() + QStringLiteral("/thumbnails"));
    for (const Size *size : folders) {
        QImage image = readEntry(root.filePath(QLatin1String(size->folder) + QLatin1Char('/') + name), uri, *mtime);
        // An entry that is absent, stale or undecodable gives a null image, and the next folder
        // gets its turn.
        if (!image.isNull())
            return image;
    }
    return {};
}

}
