#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// One item of the update feed, in the feed's own order.
struct UpdateItem {
    QString version;
    qint64 build = 0;
    QString releaseNotesHTML;
    QUrl infoURL;
    bool informationOnly = false;
    QUrl downloadURL;
    quint64 downloadLength = 0;
    // Raw digest bytes (32).
    QByteArray downloadSha256;
    qint64 minimumBuild = 0;
    QString arch;
    QVariantMap properties;
};

namespace UpdateFeed {

// Whether `signatureText` (the base64 content of the feed's ".sig") is an
// Ed25519 signature over exactly `feed` by one of `publicKeys`. Surrounding
// blanks and a final line end are allowed; anything else that is not strict
// base64 of 64 bytes is refused.
bool signatureChecksOut(const QByteArray &feed, const QByteArray &signatureText,
                        const QList<QByteArray> &publicKeys);

// The items of a feed document: {"items": [...]}. An item that cannot be
// used (no version or build, a download without https, a bad digest) makes
// the whole feed unreadable, so a half-understood feed is never acted on.
std::optional<QList<UpdateItem>> parse(const QByteArray &feed);

// The item to offer: the highest build above `currentBuild` that fits this
// machine's architecture and the running build, skipping `skippedBuild`.
// Nothing means up to date; an equal or lower build is never offered.
std::optional<UpdateItem> choose(const QList<UpdateItem> &items, qint64 currentBuild,
                                 const QString &arch, std::optional<qint64> skippedBuild);

// The built-in keys: base64 texts separated by blanks or commas; a key that
// is not 32 bytes is dropped.
QList<QByteArray> keysFromSetting(const QString &setting);

}
