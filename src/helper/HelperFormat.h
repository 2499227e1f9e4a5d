#pragma once

#include "ImletStatusFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// What the helper prints. Names and addresses come from files other programs
// write, so control characters in them are never passed to the terminal,
// where they could move the cursor or rewrite the screen.
namespace HelperFormat {

// Names longer than this are cut in tables, so one name cannot push every
// other column off the screen.
inline constexpr qsizetype kNameColumnLimit = 48;

struct ListRow {
    QUuid id;
    QString name;
    QString kind;
    QString state;
};

// The text as a terminal can show it safely: control characters and the
// marks that reorder text (bidirectional overrides and isolates) are written
// as escapes ("\x1B", "\u202E"), so a name can neither move the cursor nor
// make another name look like it.
QString shown(const QString &text);

// A name for a table column: shown as above and cut to `limit` characters,
// whole characters only, with "…" at the cut.
QString shownName(const QString &text, qsizetype limit = kNameColumnLimit);

// Left-aligned columns two spaces apart, the first row a header.
QString table(const QList<QStringList> &rows);

QString listTable(const QList<ListRow> &rows);
QString statusTable(const QList<ImletStatusFile::Run> &runs);

QByteArray listJson(bool appRunning, const QList<ListRow> &rows);
QByteArray statusJson(bool appRunning, const QList<ImletStatusFile::Run> &runs);

// One imlet's state on one line: "tally: running, http://localhost:3000/,
// port 3000, process group 4321".
QString stateLine(const QString &name, const std::optional<ImletStatusFile::Run> &run);

// "15 seconds", "1 second", "2.5 seconds".
QString seconds(qint64 milliseconds);

}
