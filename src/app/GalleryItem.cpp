/*
 * Keeps the store and imlet id a gallery item is given, emitting a change signal only when the
 * value differs.
 */
#include "GalleryItem.h"

#include "RegistryStore.h"

GalleryItem::GalleryItem(QQuickItem *parent) : QQuickItem(parent) {}

void GalleryItem::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    emit storeChanged();
}

void GalleryItem::setImletID(const QString &id)
{
    if (m_imletID == id)
        return;
    m_imletID = id;
    emit imletIDChanged();
}

// Negative means no look and sets nothing; look 2 sets the bit worth 4. The look must be below the
// bit width of unsigned.
void GalleryItem::noteLook(int look)
{
    if (look >= 0)
        m_looksShown |= 1u << look;
}
