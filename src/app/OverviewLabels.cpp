/*
 * Builds the overview tiles' labels from a project record, with no state apart from a constant set
 * of picture extensions. kindLabel goes by the launch kind and hands file targets to fileKind,
 * which looks only at the name and never opens the file. The two date labels compare and print
 * days in local time.
 */
#include "OverviewLabels.h"

#include "LinkPreviewStore.h"
#include "Timestamp.h"
#include "RelativeTime.h"

#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace OverviewLabels {

namespace {

// Extensions Qt or the desktop shows as pictures.
const QSet<QString> &imageExtensions()
{
    static const QSet<QString> extensions = {
        QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("svg"), QStringLiteral("ico"),
        QStringLiteral("avif"),
    };
    return extensions;
}

QString fileKind(const QString &target)
{
    // The name's last suffix only: "notes.tar.gz" is a GZ file. A name that
    // only begins with a dot has none.
    const QString name = QFileInfo(target.trimmed()).fileName();
    // A dot at index 0 does not count, so ".bashrc" is a plain "File", as is "notes." with nothing
    // after its dot. Lower case lets "A.PDF" match the checks below.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    if (extension.isEmpty())
        return QStringLiteral("File");
    if (extension == QLatin1String("html") || extension == QLatin1String("htm"))
        return QStringLiteral("HTML file");
    if (extension == QLatin1String("pdf"))
        return QStringLiteral("PDF");
    if (extension == QLatin1String("md") || extension == QLatin1String("markdown"))
        return QStringLiteral("Markdown");
    if (imageExtensions().contains(extension))
        return QStringLiteral("Image");
    // Any other suffix names itself: "data.csv" gives "CSV file".
    return extension.toUpper() + QStringLiteral(" file");
}

}

std::optional<QString> kindLabel(const ProjectRecord &record)
{
    switch (record.launch.kind) {
    case LaunchKind::file:
        return fileKind(record.launch.target);
    case LaunchKind::url: {
        // A target without a readable host still gets a label, "Link · web".
        const QString host = linkHost(record.launch.target);
        return QStringLiteral("Link · ") + (host.isEmpty() ? QStringLiteral("web") : host);
    }
    case LaunchKind::folder:
        return QStringLiteral("Folder");
    case LaunchKind::command:
    case LaunchKind::none:
        break;
    }
    return std::nullopt;
}

QString addedLabel(const ProjectRecord &record)
{
    const std::optional<QDateTime> created = timestampFormatter().date(record.createdAt);
    // The English locale keeps month names the same whatever the system language; only the day
    // follows the local time zone.
    QString label = created ? QLocale(QLocale::English).toString(created->toLocalTime().date(), QStringLiteral("MMM d"))
                            : QStringLiteral("—");
    // Trimming serves the test alone; the source is appended as stored.
    if (!record.source.trimmed().isEmpty())
        label += QStringLiteral(" · ") + record.source;
    return label;
}

QString lastOpenedLabel(const ProjectRecord &record, const QDateTime &now)
{
    const std::optional<QDateTime> opened = record.lastOpenedDate();
    if (!opened)
        return QStringLiteral("Never");
    // Compares calendar days, not elapsed hours: something opened at 23:50 and looked at 00:10 is
    // no longer "Today".
    if (opened->toLocalTime().date() == now.toLocalTime().date())
        return QStringLiteral("Today");
    return relativeTimeText(*opened, now);
}

}
