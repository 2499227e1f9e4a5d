/*
 * Chooses the picture for one imlet from its id, launch kind and target, and passes the user's own
 * pictures to the shared link preview store. Pictures are not cached here: pictureSource looks at
 * the store and the disk on each read, and pictureChanged tells the view when to read again. The
 * paste flag is the exception, kept in a member and updated by checkClipboard.
 */
#include "PreviewRowState.h"

#include "Clipboard.h"
#include "CustomPreviewImage.h"
#include "LinkPreviewStore.h"
#include "UuidText.h"
#include "XdgPaths.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>

PreviewRowState::PreviewRowState(QObject *parent)
    : QObject(parent)
{
    // The store is shared by all imlets, so changes to other ids are ignored.
    connect(&LinkPreviewStore::shared(), &LinkPreviewStore::versionsChanged, this, [this](const QUuid &changed) {
        if (id() == changed)
            emit pictureChanged();
    });
    connect(&Clipboard::changes(), &ClipboardChanges::changed, this, &PreviewRowState::checkClipboard);
    // The cast gives null when the application object is not a GUI one, and the activation check
    // is then left out.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                checkClipboard();
        });
    checkClipboard();
}

// Parsed on each call; an empty or unreadable id gives nothing, and the picture methods then do
// nothing or report no picture.
std::optional<QUuid> PreviewRowState::id() const
{
    return parseUuid(m_imletId);
}

void PreviewRowState::setImletId(const QString &id)
{
    if (id == m_imletId)
        return;
    m_imletId = id;
    // Both signals are needed: symbol follows imletChanged, while the picture properties follow
    // pictureChanged.
    emit imletChanged();
    emit pictureChanged();
}

void PreviewRowState::setLaunchKind(const QString &kind)
{
    if (kind == m_launchKind)
        return;
    m_launchKind = kind;
    emit imletChanged();
    emit pictureChanged();
}

void PreviewRowState::setTarget(const QString &target)
{
    if (target == m_target)
        return;
    m_target = target;
    emit imletChanged();
    emit pictureChanged();
}

bool PreviewRowState::hasCustomImage() const
{
    const auto imlet = id();
    return imlet && LinkPreviewStore::shared().hasCustomImage(*imlet);
}

// The user's own picture comes first. After that the launch kind decides: a fetched page picture
// for url, the document itself for file. An empty result makes the row fall back to the symbol.
QUrl PreviewRowState::pictureSource() const
{
    const auto imlet = id();
    if (!imlet)
        return QUrl();
    LinkPreviewStore &previews = LinkPreviewStore::shared();
    QString file;
    if (previews.hasCustomImage(*imlet)) {
        file = previews.customImagePath(*imlet);
    } else if (m_launchKind == QLatin1String("url") && previews.folder()) {
        // The page's own picture, once the gallery has fetched it.
        const QString fetched = *previews.folder() + QLatin1Char('/') + uuidText(*imlet) + QStringLiteral(".image");
        if (QFileInfo(fetched).isFile())
            file = fetched;
    } else if (m_launchKind == QLatin1String("file")) {
        // A picture opened as a document is its own thumbnail.
        const QString document = XdgPaths::expandTilde(m_target.trimmed());
        const QFileInfo info(document);
        // imageFormat looks at the file's content, so a text file named photo.png is not taken for
        // a picture.
        if (info.isFile() && !QImageReader::imageFormat(document).isEmpty())
            file = document;
    }
    if (file.isEmpty())
        return QUrl();
    QUrl url = QUrl::fromLocalFile(file);
    // The file keeps its name when it is replaced; the counter tells the
    // view to read it again.
    url.setFragment(QString::number(previews.version(*imlet)));
    return url;
}

QString PreviewRowState::symbol() const
{
    return m_launchKind == QLatin1String("url") ? QStringLiteral("safari") : QStringLiteral("doc");
}

// Emits nothing itself; the row hears of a new picture through the store's versionsChanged signal.
bool PreviewRowState::chooseImage(const QUrl &url)
{
    const auto imlet = id();
    if (!imlet || !url.isLocalFile())
        return false;
    const QImage image = CustomPreviewImage::readPictureFile(url.toLocalFile());
    return !image.isNull() && LinkPreviewStore::shared().setCustomImage(image, *imlet);
}

bool PreviewRowState::paste()
{
    const auto imlet = id();
    Clipboard &clipboard = Clipboard::shared();
    if (!imlet || !clipboard.hasImage())
        return false;
    const QImage image = clipboard.image();
    // The clipboard may offer an image that cannot be read, so the image is checked as well as
    // hasImage.
    return !image.isNull() && LinkPreviewStore::shared().setCustomImage(image, *imlet);
}

void PreviewRowState::removeImage()
{
    if (const auto imlet = id())
        LinkPreviewStore::shared().removeCustomImage(*imlet);
}

// Three triggers may report the same state, so the signal goes out only when the answer differs
// from the last one.
void PreviewRowState::checkClipboard()
{
    const bool has = Clipboard::shared().hasImage();
    if (has == m_pasteEnabled)
        return;
    m_pasteEnabled = has;
    emit pasteEnabledChanged();
}
