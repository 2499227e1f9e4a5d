/*
 * Takes the raw bytes of an update feed down to the one item worth offering. The signature has to
 * be checked over those same bytes before they are parsed, because parse() looks at form only and
 * knows nothing of where its input came from. choose() then filters the parsed list against the
 * running build. No state is kept between calls, and a refusal comes back as false or an empty
 * optional, without a reason.
 */
#include "UpdateFeed.h"

#include "Crypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace UpdateFeed {

bool signatureChecksOut(const QByteArray &feed, const QByteArray &signatureText,
                        const QList<QByteArray> &publicKeys)
{
    const std::optional<QByteArray> signature = Crypto::fromBase64(QString::fromLatin1(signatureText.trimmed()));
    if (!signature || signature->size() != 64)
        return false;
    // One matching key is enough, so a feed passes when signed by any key in the list. With an
    // empty list the loop does not run and the feed is refused.
    for (const QByteArray &key : publicKeys) {
        if (Crypto::isSigningPublicKey(key) && Crypto::verify(key, feed, *signature))
            return true;
    }
    return false;
}

namespace {

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // JSON numbers arrive as doubles. 9.0e15 lies below 2^53, up to which a double holds every
    // whole number exactly. The range is tested before the cast, since converting a double that
    // does not fit qint64 is undefined. So 12.0 gives 12, while 12.5 and -1 give nothing.
    if (number < 0 || number > 9.0e15 || number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

std::optional<UpdateItem> readItem(const QJsonObject &object)
{
    UpdateItem item;
    const std::optional<qint64> build = wholeNumber(object.value("build"));
    if (!object.value("version").isString() || !build)
        return std::nullopt;
    item.version = object.value("version").toString();
    item.build = *build;
    if (object.contains("releaseNotesHTML") && !object.value("releaseNotesHTML").isString())
        return std::nullopt;
    item.releaseNotesHTML = object.value("releaseNotesHTML").toString();
    if (object.contains("infoURL")) {
        item.infoURL = QUrl(object.value("infoURL").toString(), QUrl::StrictMode);
        if (!item.infoURL.isValid() || item.infoURL.scheme() != "https")
            return std::nullopt;
    }
    if (object.contains("informationOnly") && !object.value("informationOnly").isBool())
        return std::nullopt;
    item.informationOnly = object.value("informationOnly").toBool();
    if (object.contains("minimumBuild")) {
        const std::optional<qint64> minimum = wholeNumber(object.value("minimumBuild"));
        if (!minimum)
            return std::nullopt;
        item.minimumBuild = *minimum;
    }
    // A missing arch becomes an empty string, which choose() takes as fitting every machine.
    item.arch = object.value("arch").toString();
    item.properties = object.value("properties").toObject().toVariantMap();
    if (object.contains("download")) {
        const QJsonObject download = object.value("download").toObject();
        const std::optional<qint64> length = wholeNumber(download.value("length"));
        const QByteArray digest = QByteArray::fromHex(download.value("sha256").toString().toLatin1());
        item.downloadURL = QUrl(download.value("url").toString(), QUrl::StrictMode);
        // The scheme is checked when the download starts, where a refusal
        // can be shown; here only the form.
        if (!length || digest.size() != 32 || !item.downloadURL.isValid())
            return std::nullopt;
        item.downloadLength = quint64(*length);
        item.downloadSha256 = digest;
    } else if (!item.informationOnly) {
        // Without a download there is nothing to install, so such an item must say it is
        // informationOnly.
        return std::nullopt;
    }
    return item;
}

}

std::optional<QList<UpdateItem>> parse(const QByteArray &feed)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(feed, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value("items").isArray())
        return std::nullopt;
    QList<UpdateItem> items;
    for (const QJsonValue &value : document.object().value("items").toArray()) {
        if (!value.isObject())
            return std::nullopt;
        std::optional<UpdateItem> item = readItem(value.toObject());
        if (!item)
            return std::nullopt;
        items.append(std::move(*item));
    }
    return items;
}

std::optional<UpdateItem> choose(const QList<UpdateItem> &items, qint64 currentBuild,
                                 const QString &arch, std::optional<qint64> skippedBuild)
{
    std::optional<UpdateItem> best;
    for (const UpdateItem &item : items) {
        // A skip matches one exact build. With currentBuild 10 and skippedBuild 12, builds 10 and
        // 12 fall out here, while 11 and 13 go on to the next tests.
        if (item.build <= currentBuild || (skippedBuild && item.build == *skippedBuild))
            continue;
        if (!item.arch.isEmpty() && item.arch != arch)
            continue;
        if (item.minimumBuild > currentBuild)
            continue;
        // The strict comparison keeps the first of two items with the same build, so feed order
        // settles ties.
        if (!best || item.build > best->build)
            best = item;
    }
    return best;
}

QList<QByteArray> keysFromSetting(const QString &setting)
{
    QList<QByteArray> keys;
    // A run of blanks and commas counts as one separator, and an empty setting gives an empty key
    // list.
    for (const QString &text : setting.split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts)) {
        const std::optional<QByteArray> key = Crypto::fromBase64(text);
        if (key && Crypto::isSigningPublicKey(*key))
            keys.append(*key);
    }
    return keys;
}

}
