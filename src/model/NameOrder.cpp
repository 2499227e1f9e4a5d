/*
 * Sets up a collator from the default locale; with numeric mode on, "file 9" sorts before "file
 * 10".
 */
#include "NameOrder.h"

#include <QLocale>

QCollator nameCollator(Qt::CaseSensitivity sensitivity)
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(sensitivity);
    return collator;
}
