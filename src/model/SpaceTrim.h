#pragma once

#include <QChar>
#include <QString>

// Spaces (every space separator, the no-break space among them) and tabs,
// but not line breaks: unlike QString::trimmed, a line break stays part of
// the text. Names, queries and the lines of settings files are trimmed so.
bool isSpaceOrTab(QChar c);
QString trimSpacesAndTabs(const QString &text);
