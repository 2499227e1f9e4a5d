/*
 * Works out which picture stands for a record and at what size. A new record or a version change
 * in the link preview store leads to readCustom, which refreshes path, version and image together
 * and then announces the picture. Size, source and thumbnail path are computed from those fields
 * on demand, so changing the maximum size or pixel ratio only needs the signal.
 */
#include "DocumentPreviewState.h"

#include "DocumentPreviewImages.h"
#include "LinkPreviewStore.h"
#include "QuickLookThumbnailState.h"
#include "UuidText.h"
#include "XdgPaths.h"

#include <QFileInfo>
#include <QVariantMap>

#include <cmath>

DocumentPreviewState::DocumentPreviewState(QObject *parent)
    : QObject(parent)
{
    connect(&LinkPreviewStore::shared(), &LinkPreviewStore::versionsChanged, this, [this](const QUuid &id) {
        if (!m_id.isNull() && id == m_id)
            readCustom();
    });
}

void DocumentPreviewState::setProject(const QVariant &project)
{
    if (m_project == project)
        return;
    m_project = project;
    const QVariantMap record = project.toMap();
    // A missing or unreadable id becomes the null id, which readCustom treats as having no picture
    // of its own.
    m_id = parseUuid(record.value(QStringLiteral("id")).toString()).value_or(QUuid());
    m_filePath = XdgPaths::expandTilde(
        record.value(QStringLiteral("launch")).toMap().value(QStringLiteral("target")).toString());
    emit projectChanged();
    // Has to run after the id and file path are set. Its pictureChanged also tells the views about
    // a new thumbnailPath.
    readCustom();
}

void DocumentPreviewState::setMaxSize(const QSizeF &size)
{
    if (m_maxSize == size)
        return;
    m_maxSize = size;
    emit pictureChanged();
}

void DocumentPreviewState::setDevicePixelRatio(qreal ratio)
{
    if (ratio <= 0 || qFuzzyCompare(m_devicePixelRatio, ratio))
        return;
    m_devicePixelRatio = ratio;
    emit pictureChanged();
}

void DocumentPreviewState::readCustom()
{
    const LinkPreviewStore &previews = LinkPreviewStore::shared();
    const std::optional<QString> folder = previews.folder();
    m_customPath = folder && !m_id.isNull() ? *folder + QLatin1Char('/') + uuidText(m_id) + QStringLiteral(".custom.png")
                                            : QString();
    // The version goes into both the customImage call and the source's key; the provider draws the
    // picture only when the two match.
    m_customVersion = m_id.isNull() ? 0 : previews.version(m_id);
    m_custom = m_customPath.isEmpty() || !QFileInfo(m_customPath).isFile()
                   ? QImage()
                   : DocumentPreviewImages::customImage(m_customPath, m_customVersion);
    emit pictureChanged();
}

QSizeF DocumentPreviewState::customSize() const
{
    return QuickLookThumbnailState::fitted(QSizeF(m_custom.size()), m_maxSize);
}

QString DocumentPreviewState::customImageSource() const
{
    const QSizeF size = customSize();
    if (size.isEmpty())
        return {};
    // Rounds up so the picture is never smaller than its area in device pixels: 100.5 wide at a
    // ratio of 1.5 is 150.75, so 151.
    const QSize pixels(int(std::ceil(size.width() * m_devicePixelRatio)),
                       int(std::ceil(size.height() * m_devicePixelRatio)));
    return DocumentPreviewImages::source(QStringLiteral("custom"),
                                         m_customPath + QLatin1Char('#') + QString::number(m_customVersion), pixels,
                                         int(std::lround(QuickLookThumbnailState::kCornerRadius * m_devicePixelRatio)));
}

QString DocumentPreviewState::thumbnailPath() const
{
    return hasCustomImage() ? QString() : m_filePath;
}
