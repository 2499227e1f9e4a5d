/*
 * Keeps a snapshot of one imlet and answers the views' property reads from it. read() is where the
 * snapshot m_input is filled from the store, and it works out the pill, status, badge, stage hue
 * and preview key in the same pass; the other getters apply a GalleryItemLook function to the
 * snapshot or fall back to a plain default while there is none. Changes of store, id or clock and
 * the signals of the store and the preview stores lead to read(), while sizes, outline and pixel
 * ratio only alter picture addresses and announce that themselves. perform() fetches the record
 * afresh before it acts.
 */
#include "GalleryItemState.h"

#include "Defaults.h"
#include "DesktopOpener.h"
#include "DocumentPreviewImages.h"
#include "IconFaceAddress.h"
#include "LinkPreviewStore.h"
#include "PreviewStore.h"
#include "RegistryStore.h"
#include "UuidText.h"

#include <QFileInfo>
#include <cmath>

using namespace GalleryItemLook;

// The clock is set here because read() calls m_now as soon as it finds a record, and an empty
// std::function would throw. The two connections to the shared preview stores last as long as this
// object, so they stay out of m_connections, which setStore() clears.
GalleryItemState::GalleryItemState(QObject *parent)
    : QObject(parent)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    connect(&PreviewStore::shared(), &PreviewStore::versionsChanged, this, [this](const QUuid &id) {
        if (id == m_id)
            read();
    });
    connect(&LinkPreviewStore::shared(), &LinkPreviewStore::versionsChanged, this, [this](const QUuid &id) {
        if (id == m_id)
            read();
    });
}

void GalleryItemState::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    // Without this the former store's signals would go on triggering read() for a store this item
    // no longer shows.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    if (store) {
        // The first three signals cause a read whichever imlet they concern; runChanged names its
        // imlet, so other imlets' runs are filtered out.
        m_connections << connect(store, &RegistryStore::projectsChanged, this, &GalleryItemState::read)
                      << connect(store, &RegistryStore::runsChanged, this, &GalleryItemState::read)
                      << connect(store, &RegistryStore::activeLaunchIDsChanged, this, &GalleryItemState::read)
                      << connect(store, &RegistryStore::runChanged, this, [this](const QUuid &id) {
                             if (id == m_id)
                                 read();
                         });
    }
    emit storeChanged();
    read();
}

void GalleryItemState::setImletID(const QString &id)
{
    if (m_imletID == id)
        return;
    m_imletID = id;
    // Text that is no UUID becomes the null id, which read() treats as no imlet, while imletID
    // still returns the text as it was set.
    m_id = parseUuid(id).value_or(QUuid());
    emit imletIDChanged();
    read();
}

void GalleryItemState::setPictureSize(const QSizeF &size)
{
    if (m_pictureSize == size)
        return;
    m_pictureSize = size;
    // No read() is needed: the preview key does not depend on the size, only the address that
    // previewSource() builds from it does.
    emit pictureSizeChanged();
    emit previewSourceChanged();
}

void GalleryItemState::setStageSize(const QSizeF &size)
{
    if (m_stageSize == size)
        return;
    m_stageSize = size;
    emit changed();
}

void GalleryItemState::setStageOutline(const QColor &outline)
{
    if (m_stageOutline == outline)
        return;
    m_stageOutline = outline;
    emit changed();
}

QUrl GalleryItemState::stagePicture() const
{
    // The hue comes from the last read() and the scene from the same snapshot, so both belong to
    // one state of the record. Without a snapshot the hue is 0 and the document flag false.
    return IconFaceAddress::stageAddress(m_stageHue, m_stageSize, scene() == QLatin1String("document"),
                                         m_stageOutline);
}

void GalleryItemState::setDevicePixelRatio(qreal ratio)
{
    // A ratio of zero or less is ignored and the last one kept, since previewSource() multiplies
    // the picture size by it.
    if (ratio <= 0 || qFuzzyCompare(m_devicePixelRatio, ratio))
        return;
    m_devicePixelRatio = ratio;
    emit pictureSizeChanged();
    emit previewSourceChanged();
}

void GalleryItemState::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    read();
}

void GalleryItemState::read()
{
    // Emptied first, so that an imlet the store no longer knows, or a missing store, leaves no
    // values of the former one behind.
    m_input.reset();
    const std::optional<ProjectRecord> record = m_store && !m_id.isNull() ? m_store->record(m_id) : std::nullopt;
    if (record) {
        Input input;
        input.record = *record;
        input.run = RunFacts::of(m_store->run(m_id));
        input.isRunning = m_store->isRunning(m_id);
        input.lastPort = m_store->rememberedPort(*record);
        input.now = m_now();
        input.previewsEnabled = PreviewStore::previewsEnabled();
        // Only links ask the link preview store; for other kinds the flag is false without a
        // lookup.
        input.hasCustomLinkImage = record->launch.kind == LaunchKind::url
            && LinkPreviewStore::shared().hasCustomImage(m_id);
        m_input = std::move(input);
    }
    // These are worked out from m_input, as the local `input` has been moved from by now.
    m_pill = m_input ? pill(*m_input) : Pill();
    m_status = m_input ? listStatus(*m_input) : ListStatus();
    m_badge = m_input ? badge(m_input->run) : Badge();
    m_stageHue = m_input ? GalleryItemLook::stageHue(m_input->record) : 0;
    // Has to follow the filling of m_input, which decides whether there is a preview to look for.
    readPreview();
    emit changed();
    emit previewSourceChanged();
}

// The key is the file's path and its version, such as "x.png#3". A new picture under the same path
// thus gives another key and another previewSource.
void GalleryItemState::readPreview()
{
    m_previewKey.clear();
    // A filled m_input also means that m_store was set in this same read(), so the store is used
    // below without another check.
    if (!m_input || GalleryItemLook::scene(m_input->record) != Scene::app)
        return;
    // A setting that was never stored counts as on.
    if (!Defaults::shared().boolValue(QStringLiteral("showPreviews")).value_or(true))
        return;
    const QString path = m_store->previewsFolder() + QLatin1Char('/') + uuidText(m_id) + QStringLiteral(".png");
    // The picture itself is read when the stage asks for it, at its size
    // and off the window's thread; here only whether there is one.
    const int version = PreviewStore::shared().version(m_id);
    if (QFileInfo(path).isFile())
        m_previewKey = path + QLatin1Char('#') + QString::number(version);
}

QString GalleryItemState::name() const
{
    return m_input ? m_input->record.name : QString();
}

QString GalleryItemState::summary() const
{
    return m_input ? m_input->record.summary : QString();
}

QString GalleryItemState::source() const
{
    return m_input ? m_input->record.source : QString();
}

QString GalleryItemState::iconPath() const
{
    return m_input ? m_input->record.iconPath.value_or(QString()) : QString();
}

QString GalleryItemState::initial() const
{
    return m_input ? m_input->record.initial() : QStringLiteral("?");
}

double GalleryItemState::hue() const
{
    return m_input ? m_input->record.hue() : 0;
}

QString GalleryItemState::categoryTitle() const
{
    return m_input ? title(m_input->record.category()) : QString();
}

bool GalleryItemState::launchable() const
{
    return m_input && m_input->record.launch.kind != LaunchKind::none;
}

QString GalleryItemState::subtitle() const
{
    return m_input ? cardSubtitle(*m_input) : QString();
}

QString GalleryItemState::tooltip() const
{
    return m_input ? tileTooltip(*m_input) : QString();
}

QString GalleryItemState::categoryBadge() const
{
    return m_input ? categoryBadgeSymbol(m_input->record) : QString();
}

bool GalleryItemState::failureBadge() const
{
    return m_input && showsFailureBadge(*m_input);
}

QString GalleryItemState::nameDotTone() const
{
    return m_input ? GalleryItemLook::nameDotTone(*m_input) : QString();
}

QString GalleryItemState::updatedText() const
{
    return m_input ? listUpdated(*m_input) : QString();
}

QVariantList GalleryItemState::menuOf(MenuOf of) const
{
    QVariantList list;
    if (!m_input)
        return list;
    for (const ImletMenu::Item &item : menu(*m_input, of))
        list << item.toVariant();
    return list;
}

QUrl GalleryItemState::menuAddress() const
{
    return m_input ? GalleryItemLook::menuAddress(*m_input).value_or(QUrl()) : QUrl();
}

QString GalleryItemState::scene() const
{
    return m_input ? sceneName(GalleryItemLook::scene(m_input->record)) : QString();
}

QString GalleryItemState::stageAddress() const
{
    return m_input ? GalleryItemLook::stageAddress(*m_input) : QString();
}

QString GalleryItemState::stageDotTone() const
{
    return m_input ? GalleryItemLook::stageDotTone(*m_input) : QString();
}

bool GalleryItemState::stageDimmed() const
{
    return m_input && GalleryItemLook::stageDimmed(*m_input);
}

QString GalleryItemState::linkSymbol() const
{
    return m_input ? GalleryItemLook::linkSymbol(*m_input) : QString();
}

QString GalleryItemState::folderName() const
{
    return m_input ? GalleryItemLook::folderName(m_input->record) : QString();
}

QVariantMap GalleryItemState::previewProject() const
{
    if (!m_input)
        return {};
    const ProjectRecord &record = m_input->record;
    return {{QStringLiteral("id"), uuidText(record.id)},
            {QStringLiteral("name"), record.name},
            {QStringLiteral("launch"),
             QVariantMap{{QStringLiteral("kind"), rawValue(record.launch.kind)},
                         {QStringLiteral("target"), record.launch.target}}}};
}

QString GalleryItemState::previewSource() const
{
    if (m_previewKey.isEmpty() || m_pictureSize.isEmpty())
        return {};
    // Rounded up so the picture covers a partly filled last pixel: 200.5 by 120 at a ratio of 1.5
    // is 300.75 by 180, asked for as 301 by 180.
    const QSize pixels(int(std::ceil(m_pictureSize.width() * m_devicePixelRatio)),
                       int(std::ceil(m_pictureSize.height() * m_devicePixelRatio)));
    return DocumentPreviewImages::coverSource(m_previewKey, pixels, 0, 0);
}

bool GalleryItemState::perform(const QString &key)
{
    if (!m_store || !m_input)
        return false;
    // The snapshot may be older than the store, so the record is looked up again and the action
    // works on its present values.
    const std::optional<ProjectRecord> record = m_store->record(m_id);
    if (!record)
        return false;
    if (key == QLatin1String("primary")) {
        m_store->toggle(*record);
    } else if (key == GalleryItemLook::openAddress) {
        // The address the status cell shows comes first, then the one of the menu's item; both are
        // as of the last read().
        const std::optional<QUrl> address = m_status.address ? m_status.address : GalleryItemLook::menuAddress(*m_input);
        if (!address)
            return false;
        DesktopOpener::shared().openUrl(*address);
    } else if (key == ImletMenu::showInFiles) {
        m_store->revealInFinder(*record);
    } else if (key == ImletMenu::favorite) {
        m_store->toggleFavorite(*record);
    } else if (key == ImletMenu::addToAppMenu) {
        if (record->launch.kind == LaunchKind::none)
            return false;
        m_store->addToDock(*record, true);
    } else {
        return false;
    }
    // Says that the key was known and its action handed on, not that the action succeeded.
    return true;
}
