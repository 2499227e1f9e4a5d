/*
 * Turns a link record into what its preview area shows. read() loads the images and the title from
 * the shared store into members, and the source getters build image addresses from those members
 * with the area, pixel ratio and radius of the moment. It runs for a new project, for a moved
 * version of the same imlet and when the previews setting changes. Asking for a newer preview is a
 * separate path, refreshIfOnScreen(), which needs a complete, active view with a record.
 */
#include "LinkPreviewViewState.h"

#include "Defaults.h"
#include "DocumentPreviewImages.h"
#include "LinkPreviewStore.h"
#include "LinkRules.h"
#include "PreviewRecord.h"
#include "QuickLookThumbnailState.h"
#include "Theme.h"

#include <cmath>

namespace {

QColor withAlpha(QColor colour, qreal alpha)
{
    // Scales the alpha the colour already has instead of replacing it: 0.5 with a factor of 0.07
    // gives 0.035.
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

QSize pixelsOf(const QSizeF &points, qreal ratio)
{
    // Rounded up so the pixels are not short of the area: 100.5 by 60 points at a ratio of 1.5
    // gives 151 by 90.
    return QSize(int(std::ceil(points.width() * ratio)), int(std::ceil(points.height() * ratio)));
}

}

LinkPreviewViewState::LinkPreviewViewState(QObject *parent)
    : QObject(parent)
    , m_refresher([](const ProjectRecord &record) { LinkPreviewStore::shared().refreshIfNeeded(record); })
{
    connect(&LinkPreviewStore::shared(), &LinkPreviewStore::versionsChanged, this, [this](const QUuid &id) {
        if (m_record && m_record->id == id)
            read();
    });
    connect(&Defaults::shared(), &Defaults::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String("showPreviews"))
            read();
    });
    connect(&Theme::shared(), &Theme::darkChanged, this, &LinkPreviewViewState::lookChanged);
}

void LinkPreviewViewState::setProject(const QVariant &project)
{
    if (m_project == project)
        return;
    m_project = project;
    m_record = previewRecord(project);
    emit projectChanged();
    read();
    refreshIfOnScreen();
}

void LinkPreviewViewState::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit lookChanged();
}

void LinkPreviewViewState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // Forgetting the imlet lets the next return to the screen ask again; the guard in
    // refreshIfOnScreen() would otherwise stop it.
    if (!active)
        m_refreshedFor.reset();
    emit activeChanged();
    refreshIfOnScreen();
}

void LinkPreviewViewState::setAreaSize(const QSizeF &size)
{
    if (m_areaSize == size)
        return;
    m_areaSize = size;
    emit pictureChanged();
}

void LinkPreviewViewState::setDevicePixelRatio(qreal ratio)
{
    if (ratio <= 0 || qFuzzyCompare(m_devicePixelRatio, ratio))
        return;
    m_devicePixelRatio = ratio;
    emit pictureChanged();
}

void LinkPreviewViewState::setBottomRadius(qreal radius)
{
    // qFuzzyCompare is relative and does not work against 0, the starting radius, so both sides
    // are shifted by one: 0 and 8 are compared as 1 and 9.
    if (qFuzzyCompare(m_bottomRadius + 1, radius + 1))
        return;
    m_bottomRadius = radius;
    emit pictureChanged();
}

void LinkPreviewViewState::setRefresher(Refresher refresher)
{
    m_refresher = std::move(refresher);
}

void LinkPreviewViewState::componentComplete()
{
    m_complete = true;
    refreshIfOnScreen();
}

void LinkPreviewViewState::refreshIfOnScreen()
{
    // QML sets the properties one by one before componentComplete(), and m_active starts out true.
    // Without m_complete, a project set ahead of `active: false` would ask for a refresh for a
    // view that is off screen.
    if (!m_complete || !m_active || !m_record || m_refreshedFor == m_record->id)
        return;
    // Noted before the call, so a refresher that leads back here finds the imlet already asked
    // for.
    m_refreshedFor = m_record->id;
    if (m_refresher)
        m_refresher(*m_record);
}

std::optional<QUrl> LinkPreviewViewState::link() const
{
    if (!m_record || m_record->launch.target.isEmpty())
        return std::nullopt;
    const QUrl url(m_record->launch.target, QUrl::StrictMode);
    return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
}

void LinkPreviewViewState::read()
{
    LinkPreviewStore &store = LinkPreviewStore::shared();
    // Everything is emptied first, so nothing of the previous imlet stays when the new one lacks a
    // picture or an icon, or there is no record.
    m_picture = QImage();
    m_pictureKey.clear();
    m_icon = QImage();
    m_iconKey.clear();
    m_title.clear();
    if (m_record) {
        const QUuid &id = m_record->id;
        // The counter ends the key, as in "path#3", so a picture replaced under the same path
        // still gets a new key and with it a new source.
        const QString version = QLatin1Char('#') + QString::number(store.version(id));
        // The user's own picture, else the page's, which a sign-in page
        // never has: what it showed was a chat or a private document.
        QString picturePath = store.customImagePath(id);
        m_picture = store.customImage(id);
        // When the link cannot be read, a file URL, which has no host, is tested in its place.
        if (m_picture.isNull() && !isSignInHost(link().value_or(QUrl::fromLocalFile(QStringLiteral("/"))))) {
            picturePath = store.filePath(id, QStringLiteral("image"));
            m_picture = store.image(id, QStringLiteral("image"));
        }
        if (!m_picture.isNull()) {
            m_pictureKey = picturePath + version;
            DocumentPreviewImages::takeIn(picturePath, store.version(id), m_picture);
        } else {
            // The icon is loaded only when there is no picture, so hasIcon() being false does not
            // mean that the store has none.
            const QString iconPath = store.filePath(id, QStringLiteral("icon"));
            m_icon = store.image(id, QStringLiteral("icon"));
            if (!m_icon.isNull()) {
                m_iconKey = iconPath + version;
                DocumentPreviewImages::takeIn(iconPath, store.version(id), m_icon);
            }
        }
        const std::optional<LinkPreviewInfo> info = store.info(id);
        m_title = info && info->title ? *info->title : m_record->name;
    }
    emit pictureChanged();
}

QString LinkPreviewViewState::pictureSource() const
{
    if (m_picture.isNull() || m_areaSize.isEmpty())
        return {};
    // The radius is handed over in pixels like the size: 10 points at a ratio of 1.5 become 15.
    return DocumentPreviewImages::coverSource(m_pictureKey, pixelsOf(m_areaSize, m_devicePixelRatio), 0,
                                              int(std::lround(m_bottomRadius * m_devicePixelRatio)));
}

QSizeF LinkPreviewViewState::iconSize() const
{
    return QuickLookThumbnailState::fitted(QSizeF(m_icon.size()), QSizeF(kIconSide, kIconSide));
}

QString LinkPreviewViewState::iconSource() const
{
    if (m_icon.isNull())
        return {};
    return DocumentPreviewImages::source(QStringLiteral("custom"), m_iconKey,
                                         pixelsOf(iconSize(), m_devicePixelRatio),
                                         int(std::lround(kIconRadius * m_devicePixelRatio)));
}

QString LinkPreviewViewState::serviceLabel() const
{
    const std::optional<QUrl> url = link();
    return url ? linkLabel(*url) : QStringLiteral("link");
}

QColor LinkPreviewViewState::cardTop() const
{
    // The dark stage has its own whites whatever the theme. The other tints are read from the
    // theme at each call, so a theme change needs only lookChanged and no stored colour.
    return m_dark ? QColor::fromRgbF(1, 1, 1, 0.12f) : withAlpha(Theme::shared().text(), 0.07);
}

QColor LinkPreviewViewState::cardBottom() const
{
    return m_dark ? QColor::fromRgbF(1, 1, 1, 0.04f) : withAlpha(Theme::shared().text(), 0.02);
}

QColor LinkPreviewViewState::titleColor() const
{
    return m_dark ? QColor::fromRgbF(1, 1, 1, 0.92f) : Theme::shared().text();
}

QColor LinkPreviewViewState::labelColor() const
{
    return m_dark ? QColor::fromRgbF(1, 1, 1, 0.6f) : Theme::shared().secondaryText();
}
