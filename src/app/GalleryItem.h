#pragma once

#include "RegistryStore.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>

// What a gallery card, icon tile or list row is given: the store and the id
// of the imlet it shows. Kept here rather than as properties declared in
// QML, so that handing an item on to another imlet, as scrolling does many
// times a second, writes one string in C++ and makes nothing for the
// script engine to collect.
class GalleryItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged FINAL)
    Q_PROPERTY(QString imletID READ imletID WRITE setImletID NOTIFY imletIDChanged FINAL)

public:
    explicit GalleryItem(QQuickItem *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QString imletID() const { return m_imletID; }
    void setImletID(const QString &id);

    // The looks (the card scenes of GalleryItemLook) this item has shown,
    // one bit each. Kept by the pool that lends the item, which lends it
    // where it costs least.
    unsigned looksShown() const { return m_looksShown; }
    void noteLook(int look);

signals:
    void storeChanged();
    void imletIDChanged();

private:
    QPointer<RegistryStore> m_store;
    QString m_imletID;
    unsigned m_looksShown = 0;
};
