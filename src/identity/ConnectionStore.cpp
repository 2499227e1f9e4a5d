#include "ConnectionStore.h"

void ConnectionStore::forget(const QUuid &imletID)
{
    // Nothing is shared yet, so there is nothing to remove from a file.
    emit forgotten(imletID);
}
