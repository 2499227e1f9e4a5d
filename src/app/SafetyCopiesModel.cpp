/*
 * Lists the store's safety copies as rows and carries a restore through two steps. ask() sets a
 * copy aside as pending, which gives the confirmation its message; confirm() restores it, reads
 * the list again and clears it, while cancel() only clears it. The rows are a snapshot that
 * changes only through refresh().
 */
#include "SafetyCopiesModel.h"

#include "RegistryStore.h"
#include "RelativeTime.h"
#include "DesktopOpener.h"

#include <QFileInfo>
#include <QLocale>
#include <QUrl>

SafetyCopiesModel::SafetyCopiesModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void SafetyCopiesModel::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    emit storeChanged();
    refresh();
}

int SafetyCopiesModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_copies.size());
}

QString SafetyCopiesModel::countText(const std::optional<int> &count)
{
    if (!count)
        return QStringLiteral("unreadable");
    // A count of 1 gives "1 imlet", 0 gives "0 imlets".
    return QStringLiteral("%1 %2").arg(*count).arg(*count == 1 ? QStringLiteral("imlet") : QStringLiteral("imlets"));
}

QVariant SafetyCopiesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_copies.size())
        return {};
    const SafetyCopy &copy = m_copies.at(index.row());
    switch (role) {
    case DateTextRole:
        return SafetyCopies::dateText(copy.date);
    case DetailTextRole:
        // The age is worked out when the view reads it, so it does not move on until the row is
        // read again.
        return relativeTimeText(copy.date, now()) + QStringLiteral(" · ") + countText(copy.count);
    case CanRestoreRole:
        return copy.count.has_value();
    case PathRole:
        return copy.url;
    default:
        return {};
    }
}

QHash<int, QByteArray> SafetyCopiesModel::roleNames() const
{
    return {
        {DateTextRole, "dateText"},
        {DetailTextRole, "detailText"},
        {CanRestoreRole, "canRestore"},
        {PathRole, "path"},
    };
}

QString SafetyCopiesModel::pendingMessage() const
{
    if (!m_pending)
        return {};
    return QStringLiteral("Your current list of imlets is replaced with the one from %1. "
                          "The current list is kept as a new safety copy.")
        .arg(SafetyCopies::dateText(m_pending->date));
}

void SafetyCopiesModel::refresh()
{
    beginResetModel();
    // Without a store the list becomes empty. The swap must stay between the reset calls, which
    // tell views to drop their old indexes.
    m_copies = m_store ? m_store->safetyCopies() : QList<SafetyCopy>();
    endResetModel();
    emit countChanged();
}

void SafetyCopiesModel::ask(int row)
{
    // A copy without a count is the one shown as unreadable, and it can't become pending.
    if (row < 0 || row >= m_copies.size() || !m_copies.at(row).count)
        return;
    // Kept by value, so a refresh that reorders or drops rows does not change what confirm()
    // restores.
    m_pending = m_copies.at(row);
    emit pendingChanged();
}

void SafetyCopiesModel::confirm()
{
    // m_store is a QPointer and turns null if the store is destroyed while the question is open;
    // the pending copy is then cleared without a restore.
    if (m_pending && m_store)
        m_store->restore(*m_pending);
    refresh();
    cancel();
}

void SafetyCopiesModel::cancel()
{
    if (!m_pending)
        return;
    m_pending.reset();
    emit pendingChanged();
}

void SafetyCopiesModel::showFolder()
{
    if (!m_store)
        return;
    const QString folder = m_store->safetyCopiesFolder();
    // Nothing is opened while the folder does not exist.
    if (QFileInfo(folder).isDir())
        DesktopOpener::shared().openUrl(QUrl::fromLocalFile(folder));
}
