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

struct ListRow {
    QUuid id;
    QString name;
    QString kind;
    QString state;
};

// The text with every control character replaced by "?".
QString shown(const QString &text);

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
