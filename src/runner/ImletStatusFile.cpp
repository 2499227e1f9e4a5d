#include "ImletStatusFile.h"

#include "UuidText.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>

void ImletStatusFile::sortByName(QList<Run> &runs)
{
    // Qt collates the C locale by code points alone, deaf to numbers; the
    // common rules, which English collation uses unchanged, stand in for it.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(runs.begin(), runs.end(),
                     [&collator](const Run &a, const Run &b) { return collator.compare(a.name, b.name) < 0; });
}

std::optional<QByteArray> ImletStatusFile::encode() const
{
    const SharedJsonWriter &writer = encoder();
    QJsonArray entries;
    for (const Run &run : runs) {
        QJsonArray ports;
        for (const int port : run.ports)
            ports.append(port);
        QJsonObject entry{
            {QStringLiteral("id"), uuidText(run.id)},
            {QStringLiteral("name"), run.name},
            {QStringLiteral("state"), run.state},
            {QStringLiteral("processGroup"), qint64(run.processGroup)},
            {QStringLiteral("ports"), ports},
            {QStringLiteral("startedAt"), writer.dateText(run.startedAt)},
            {QStringLiteral("log"), run.log},
        };
        // Absent values have no key at all; readers never meet a null.
        if (run.url)
            entry.insert(QStringLiteral("url"), *run.url);
        if (run.exitStatus)
            entry.insert(QStringLiteral("exitStatus"), *run.exitStatus);
        entries.append(entry);
    }
    const QJsonObject document{
        {QStringLiteral("appPID"), qint64(appPID)},
        {QStringLiteral("updatedAt"), writer.dateText(updatedAt)},
        {QStringLiteral("runs"), entries},
    };
    return writer.encode(document);
}

const SharedJsonWriter &ImletStatusFile::encoder()
{
    static const SharedJsonWriter writer = makeSharedJsonWriter();
    return writer;
}
