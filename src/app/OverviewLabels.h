#pragma once

#include "ProjectRecord.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The short words the overview's tiles say about an imlet that is not a
// start script: what kind of thing it opens, when it was added and when it
// was last opened.
namespace OverviewLabels {

// "HTML file", "PDF", "Markdown", "Image", "File", "<EXT> file" for a file;
// "Link · <host>" (or "Link · web") for a link; "Folder" for a folder;
// nothing for a start script or an imlet that opens nothing.
std::optional<QString> kindLabel(const ProjectRecord &record);
// The creation day as "Mar 14" in local time ("—" when the date is
// unreadable), then " · " and what it was made with when that is known.
QString addedLabel(const ProjectRecord &record);
// "Never" without a readable date, "Today" on the local day of `now`, else
// how long ago.
QString lastOpenedLabel(const ProjectRecord &record, const QDateTime &now);

}
