#include "Viewer.h"

#include <QCollator>
#include <QLocale>

namespace {

int compareNames(const QString &left, const QString &right)
{
    // In the C locale Qt compares code points, digits and all; a user
    // without a language gets the common root order instead.
    static const QCollator collator = [] {
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator c(locale);
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(left, right);
}

}

bool Viewer::precedes(const Viewer &other) const
{
    if (viewing != other.viewing)
        return viewing;
    if (lastOpened == other.lastOpened)
        return compareNames(name, other.name) < 0;
    if (!other.lastOpened)
        return true;
    if (!lastOpened)
        return false;
    return *lastOpened > *other.lastOpened;
}
