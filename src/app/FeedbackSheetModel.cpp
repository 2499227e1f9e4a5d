/*
 * Runs one feedback form from opening to closing. Center and received id together pick the imlet;
 * begin() asks the center for its address, has the preview store capture the page into a private
 * folder, and polls until the file reads or the tries run out. send() passes note and picture to
 * the center, and finish() either closes the form or shows the problem. close() ends all of it for
 * good, so begin(), send() and a late address do nothing afterwards.
 */
#include "FeedbackSheetModel.h"

#include "ConnectionStore.h"
#include "FeedbackPicture.h"
#include "FeedbackSheetFolder.h"
#include "PreviewStore.h"
#include "QtWatchTimer.h"

#include <QFile>
#include <QImageReader>

FeedbackSheetModel::FeedbackSheetModel(QObject *parent)
    : QObject(parent)
{
    // Blanks alone are no note, and a send under way cannot be doubled.
    connect(this, &FeedbackSheetModel::noteChanged, this, &FeedbackSheetModel::canSendChanged);
    connect(this, &FeedbackSheetModel::sendingChanged, this, &FeedbackSheetModel::canSendChanged);
}

FeedbackSheetModel::~FeedbackSheetModel()
{
    // Stops the timer and clears the folder even when the view never called close().
    close();
}

void FeedbackSheetModel::setCenter(SharingCenter *center)
{
    if (center == m_center)
        return;
    if (m_center) {
        // Both senders are let go, the center and its connection store, or changes of the old ones
        // would still announce a new owner name.
        disconnect(m_center, nullptr, this, nullptr);
        if (m_center->connections())
            disconnect(m_center->connections(), nullptr, this, nullptr);
    }
    m_center = center;
    if (m_center) {
        // The owner's name is read afresh whenever the people change.
        connect(m_center, &SharingCenter::changed, this, &FeedbackSheetModel::ownerChanged);
        if (m_center->connections())
            connect(m_center->connections(), &ConnectionStore::changed, this, &FeedbackSheetModel::ownerChanged);
    }
    // Center and id may be set in either order, as each setter looks the imlet up again. This also
    // emits itemChanged, the notify signal of both properties.
    lookUp();
}

void FeedbackSheetModel::setReceivedID(const QString &id)
{
    if (id == m_receivedID)
        return;
    m_receivedID = id;
    lookUp();
}

void FeedbackSheetModel::lookUp()
{
    m_item.reset();
    if (m_center && m_center->connections()) {
        for (const ReceivedImlet &item : m_center->connections()->received()) {
            if (item.id() == m_receivedID) {
                // A copy, taken when the center or id is set. Later changes of the connections
                // refresh the owner's name but not this item.
                m_item = item;
                break;
            }
        }
    }
    emit itemChanged();
    emit ownerChanged();
}

PreviewStore *FeedbackSheetModel::previews() const
{
    // The QPointer turns null when a store that was set is destroyed, and the shared one then
    // takes over.
    return m_previews ? m_previews.data() : &PreviewStore::shared();
}

void FeedbackSheetModel::setPreviews(PreviewStore *previews)
{
    if (previews == m_previews)
        return;
    m_previews = previews;
    emit itemChanged();
}

QObject *FeedbackSheetModel::previewsObject() const
{
    return m_previews;
}

void FeedbackSheetModel::setPreviewsObject(QObject *previews)
{
    // An object of another type casts to null, which selects the shared store.
    setPreviews(qobject_cast<PreviewStore *>(previews));
}

QString FeedbackSheetModel::ownerName() const
{
    if (m_item && m_center && m_center->connections()) {
        if (const std::optional<Connection> owner = m_center->connections()->connection(m_item->ownerID))
            return owner->name;
    }
    return QStringLiteral("the owner");
}

QString FeedbackSheetModel::title() const
{
    return QStringLiteral("Feedback on ") + (m_item ? m_item->info.name : QString());
}

QString FeedbackSheetModel::destination() const
{
    return QStringLiteral("Goes to ") + ownerName() + QStringLiteral("'s computer, nowhere else.");
}

void FeedbackSheetModel::setNote(const QString &note)
{
    if (note == m_note)
        return;
    m_note = note;
    emit noteChanged();
}

void FeedbackSheetModel::setIncludePicture(bool include)
{
    if (include == m_includePicture)
        return;
    m_includePicture = include;
    emit includePictureChanged();
}

bool FeedbackSheetModel::canSend() const
{
    return !m_sending && !m_note.trimmed().isEmpty();
}

QString FeedbackSheetModel::captureFolder() const
{
    return m_folder ? m_folder->path() : QString();
}

void FeedbackSheetModel::begin()
{
    if (m_begun || m_closed)
        return;
    // Set before the checks, so a begin() without a center or item counts too and is not retried.
    // Both have to be set first.
    m_begun = true;
    if (!m_center || !m_item) {
        stopTaking();
        return;
    }
    // The answer can come after the model is gone, so the callback holds a guarded pointer instead
    // of a bare this.
    const QPointer<FeedbackSheetModel> self(this);
    m_center->open(*m_item, [self](std::optional<QUrl> address) {
        if (self)
            self->pictureAddress(address);
    });
}

void FeedbackSheetModel::pictureAddress(const std::optional<QUrl> &address)
{
    // An address that arrives after closing must not make a new folder, since close() has already
    // run and would not remove it.
    if (m_closed)
        return;
    if (!address) {
        stopTaking();
        return;
    }
    m_folder = std::make_unique<FeedbackSheetFolder>();
    if (m_folder->path().isEmpty()) {
        stopTaking();
        return;
    }
    // This id ties the steps together: the capture is started under it, poll() derives the file's
    // path from it and close() cancels by it.
    m_shot = QUuid::createUuid();
    previews()->capture(m_shot, *address, m_folder->path());
    m_poll = m_timers ? m_timers() : std::make_unique<QtWatchTimer>();
    // A bare this is enough here, because the model owns the timer.
    m_poll->setCallback([this] { poll(); });
    m_poll->start(pollInterval, true);
}

void FeedbackSheetModel::poll()
{
    ++m_polls;
    const QString file = PreviewStore::previewFilePath(m_shot, m_folder->path());
    QImageReader reader(file);
    const QImage picture = reader.read();
    // A missing or not yet readable file gives a null image, and the next poll tries again. The
    // last permitted poll still reads before it gives up.
    if (!picture.isNull()) {
        m_picture = picture;
        // The picture is in memory now, so the file need not wait for the sheet to close.
        QFile::remove(file);
        stopTaking();
        return;
    }
    if (m_polls >= pollsBeforeGivingUp)
        stopTaking();
}

// The one end of picture taking, for success and failure alike; hasPicture() tells them apart. It
// also runs when no timer was ever made.
void FeedbackSheetModel::stopTaking()
{
    if (m_poll)
        m_poll->stop();
    // Called from the timer's own callback: the timer stays until the
    // sheet goes.
    m_takingPicture = false;
    emit pictureChanged();
}

void FeedbackSheetModel::send()
{
    if (!canSend() || !m_center || !m_item || m_closed)
        return;
    setSending(true);
    setProblem(QString());
    std::optional<QByteArray> image;
    // While the picture is still being taken, m_picture is null and the note goes without one.
    if (m_includePicture && !m_picture.isNull())
        image = FeedbackPicture::jpegData(m_picture);
    const QPointer<FeedbackSheetModel> self(this);
    m_center->sendFeedback(*m_item, m_note.trimmed(), image, [self](SharingResult<SharingDone> result) {
        if (self)
            self->finish(result);
    });
}

void FeedbackSheetModel::finish(const SharingResult<SharingDone> &result)
{
    // Cleared on both outcomes, or canSend() would stay false after a failure and block another
    // try.
    setSending(false);
    if (std::holds_alternative<SharingDone>(result)) {
        // Closed before done() is emitted, so whoever handles the signal finds the folder already
        // gone.
        close();
        emit done();
        return;
    }
    // The note and the picture stay as they were for another try.
    setProblem(problemText(std::get<SharingError>(result), ownerName()));
}

QString FeedbackSheetModel::problemText(const SharingError &error, const QString &owner)
{
    switch (error.kind) {
    case SharingError::Kind::refused:
        return owner + QStringLiteral(" has turned off feedback for this imlet.");
    case SharingError::Kind::unreachable:
        return owner + QStringLiteral("'s computer can't be reached right now. Try again when they're online.");
    case SharingError::Kind::notPaired:
    case SharingError::Kind::failed:
        // These kinds share the general text below, which names no cause.
        break;
    }
    return QStringLiteral("That didn't go through. Try again.");
}

void FeedbackSheetModel::close()
{
    if (m_closed)
        return;
    // The order matters: poll() and deletePreview() both need the folder's path, so the timer is
    // stopped and the capture cancelled before the folder is released.
    m_closed = true;
    if (m_poll)
        m_poll->stop();
    // A capture still under way for this picture then writes nothing,
    // so nothing is left behind once the folder is gone.
    if (m_folder && !m_shot.isNull())
        previews()->deletePreview(m_shot, m_folder->path());
    m_folder.reset();
}

void FeedbackSheetModel::setProblem(const QString &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

void FeedbackSheetModel::setSending(bool sending)
{
    if (sending == m_sending)
        return;
    m_sending = sending;
    emit sendingChanged();
}
