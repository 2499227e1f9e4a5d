/*
 * Turns the picture of a note into an image URL and later answers that URL with pixels. source()
 * checks that the picture reads, enters the store in a process-wide table and puts its token in
 * the URL. requestImage() takes the URL apart, finds the store by that token and reads the note
 * and picture again. The table's lock covers just the table, not the reading of notes or pictures.
 */
#include "FeedbackPictures.h"

#include "RegistryStore.h"
#include "UuidText.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <optional>

namespace {

// The stores that sources name, by token. A token is never reused, so a
// source made for a store that is gone finds nothing.
struct StoreTokens {
    QMutex lock;
    QHash<int, QPointer<RegistryStore>> stores;
    // The pointer is only a key here and is never followed, since the store may be gone and its
    // address taken by another.
    QHash<const RegistryStore *, int> tokens;
    int nextToken = 1;
    quint64 serial = 0;
};

StoreTokens &tokens()
{
    static StoreTokens table;
    return table;
}

std::optional<FeedbackNote> noteIn(const RegistryStore &store, const QUuid &noteID)
{
    for (const QList<FeedbackNote> &notes : store.feedbackNotes()) {
        for (const FeedbackNote &note : notes) {
            if (note.id == noteID)
                return note;
        }
    }
    return std::nullopt;
}

QImage rounded(const QImage &image, int corner)
{
    // A format with alpha, whatever the picture's own format, so that the cut corners can be
    // transparent.
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(image.size())), corner, corner);
    painter.setClipPath(shape);
    painter.drawImage(0, 0, image);
    painter.end();
    return out;
}

}

FeedbackPictures::FeedbackPictures()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QString FeedbackPictures::source(RegistryStore *store, const QUuid &noteID, int cornerPixels)
{
    if (!store || noteID.isNull())
        return {};
    const std::optional<FeedbackNote> note = noteIn(*store, noteID);
    if (!note || store->feedbackImage(*note).isNull())
        return {};
    StoreTokens &table = tokens();
    QMutexLocker locker(&table.lock);
    int token = table.tokens.value(store);
    // Tokens start at 1, so 0 means the store is not in the table. The second test catches a new
    // store at an old address: the QPointer under token 1 has become null, so the newcomer gets
    // token 2.
    if (token == 0 || table.stores.value(token) != store) {
        token = table.nextToken++;
        table.tokens.insert(store, token);
        table.stores.insert(token, store);
    }
    return QStringLiteral("image://%1/%2/%3/%4/%5")
        .arg(QLatin1String(kProviderId))
        .arg(token)
        .arg(uuidText(noteID))
        .arg(qMax(0, cornerPixels))
        .arg(++table.serial);
}

QImage FeedbackPictures::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    // Qt passes the id without the provider's name, so "1/<uuid>/8/3" is token 1, the note, corner
    // 8 and serial 3. The serial only makes the URL unique and is not read.
    if (parts.size() != 4)
        return {};
    bool tokenRead = false;
    bool cornerRead = false;
    const int token = parts.at(0).toInt(&tokenRead);
    const QUuid noteID = QUuid::fromString(parts.at(1));
    const int corner = parts.at(2).toInt(&cornerRead);
    if (!tokenRead || !cornerRead || corner < 0 || noteID.isNull())
        return {};
    RegistryStore *store = nullptr;
    {
        StoreTokens &table = tokens();
        QMutexLocker locker(&table.lock);
        store = table.stores.value(token);
    }
    if (!store || store->thread() != QThread::currentThread())
        return {};
    const std::optional<FeedbackNote> note = noteIn(*store, noteID);
    if (!note)
        return {};
    QImage image = store->feedbackImage(*note);
    // Fitted to the size asked for, up or down, its shape kept.
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Rounded after scaling, because the radius counts pixels of the result: a radius of 8 cut at
    // 400 pixels wide would shrink to 2 at 100.
    if (!image.isNull() && corner > 0)
        image = rounded(image, corner);
    if (size)
        *size = image.size();
    return image;
}
