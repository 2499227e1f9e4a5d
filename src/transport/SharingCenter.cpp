#include "SharingCenter.h"

#include "ConnectionStore.h"

SharingCenter::SharingCenter(QObject *parent)
    : QObject(parent)
    , m_connections(new ConnectionStore(this))
{
}
