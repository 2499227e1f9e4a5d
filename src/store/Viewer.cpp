/*
 * Ranks two viewers step by step, going on to the next criterion only when the one before it ties.
 */
#include "Viewer.h"

#include "NameOrder.h"

#include <QCollator>

namespace {

int compareNames(const QString &left, const QString &right)
{
    static const QCollator collator = nameCollator();
    return collator.compare(left, right);
}

}

bool Viewer::precedes(const Viewer &other) const
{
    if (viewing != other.viewing)
        return viewing;
    // Two missing times are equal as well, so people who never opened it are sorted by name.
    if (lastOpened == other.lastOpened)
        return compareNames(name, other.name) < 0;
    if (!other.lastOpened)
        return true;
    if (!lastOpened)
        return false;
    return *lastOpened > *other.lastOpened;
}
