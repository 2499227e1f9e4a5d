/*
 * Holds what the preview of one imlet shows: its picture, the header's address and run dot, and
 * the texts around them. The setters ignore a value that changes nothing; a new store or project,
 * a moved preview version or a flipped "showPreviews" setting goes through read(), which loads the
 * picture afresh. Running, address and pixel ratio only change how the loaded picture is
 * presented, so they emit signals without reading again.
 */
#include "ImletPreviewState.h"

#include "Defaults.h"
#include "DisplayAddress.h"
#include "DocumentPreviewImages.h"
#include "PreviewRecord.h"
#include "PreviewStore.h"
#include "RegistryStore.h"
#include "UuidText.h"

#include <cmath>

ImletPreviewState::ImletPreviewState(QObject *parent)
    : QObject(parent)
{
    connect(&PreviewStore::shared(), &PreviewStore::versionsChanged, this, [this](const QUuid &id) {
        if (m_record && m_record->id == id)
            read();
    });
    connect(&Defaults::shared(), &Defaults::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String("showPreviews"))
            read();
    });
    read();
}

void ImletPreviewState::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    // Drops both run connections to the old store; left in place, its runs would go on announcing
    // changes for a record now looked up in the new one.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (store) {
        connect(store, &RegistryStore::runChanged, this, [this](const QUuid &id) {
            if (m_record && m_record->id == id)
                emit runStateChanged();
        });
        // This signal is taken without an imlet to compare, so it refreshes the dot for whichever
        // record is set.
        connect(store, &RegistryStore::runsChanged, this, &ImletPreviewState::runStateChanged);
    }
    emit storeChanged();
    emit runStateChanged();
    read();
}

void ImletPreviewState::setProject(const QVariant &project)
{
    if (m_project == project)
        return;
    m_project = project;
    m_record = previewRecord(project);
    emit projectChanged();
    emit runStateChanged();
    read();
}

void ImletPreviewState::setIsRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit runningChanged();
}

void ImletPreviewState::setAddress(const QUrl &address)
{
    if (m_address == address)
        return;
    m_address = address;
    emit runningChanged();
    // "Not running" stands where the address no longer does.
    emit pictureChanged();
}

void ImletPreviewState::setDevicePixelRatio(qreal ratio)
{
    // A ratio of zero or less would give coverSource() an empty size, so the last usable one
    // stays.
    if (ratio <= 0 || qFuzzyCompare(m_devicePixelRatio, ratio))
        return;
    m_devicePixelRatio = ratio;
    emit pictureChanged();
}

void ImletPreviewState::read()
{
    // A setting that was never written counts as on.
    m_shown = Defaults::shared().boolValue(QStringLiteral("showPreviews")).value_or(true);
    m_picture = QImage();
    // Cleared before the conditions below, so that a missing store, record or file leaves no
    // earlier picture behind.
    m_pictureKey.clear();
    if (m_shown && m_store && m_record) {
        const QString path = m_store->previewsFolder() + QLatin1Char('/') + uuidText(m_record->id)
            + QStringLiteral(".png");
        const int version = PreviewStore::shared().version(m_record->id);
        m_picture = DocumentPreviewImages::customImage(path, version);
        // The version is part of the key, so a retaken picture at the same path gets a different
        // key, as when "#3" becomes "#4".
        if (!m_picture.isNull())
            m_pictureKey = path + QLatin1Char('#') + QString::number(version);
    }
    emit pictureChanged();
}

QString ImletPreviewState::pictureSource() const
{
    if (m_picture.isNull())
        return {};
    // Rounded up so that the image never falls short of the area: at a ratio of 1.33 the width
    // 452.2 becomes 453 and the height 260.68 becomes 261, while the corner radius 15.96 rounds to
    // 16.
    const QSize pixels(int(std::ceil(kWidth * m_devicePixelRatio)), int(std::ceil(kPictureHeight * m_devicePixelRatio)));
    return DocumentPreviewImages::coverSource(m_pictureKey, pixels, 0,
                                              int(std::lround(kCornerRadius * m_devicePixelRatio)));
}

QString ImletPreviewState::placeholderText() const
{
    return m_isRunning ? QStringLiteral("Taking a picture of the page…")
                       : QStringLiteral("A preview appears here after it has run once.");
}

QString ImletPreviewState::accessibleName() const
{
    if (!hasPicture())
        return QStringLiteral("No preview yet");
    return QStringLiteral("Preview of ") + (m_record ? m_record->name : QString());
}

QString ImletPreviewState::addressText() const
{
    return showsAddress() ? displayAddress(m_address) : QString();
}

int ImletPreviewState::runState() const
{
    // Without a store or a record the dot reads as stopped.
    return int(m_store && m_record ? m_store->runState(m_record->id) : RunState::stopped);
}

QString ImletPreviewState::refreshHelp() const
{
    return m_isRunning ? QStringLiteral("Take a new picture of the page")
                       : QStringLiteral("Start it to refresh the preview");
}

void ImletPreviewState::refresh()
{
    if (m_store && m_record)
        m_store->capturePreview(*m_record);
}
