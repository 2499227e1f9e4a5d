#pragma once

#include "ImletCategory.h"
#include "ProjectRecord.h"
#include "SharingRecords.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

class RegistryStore;

// The chip the user picked above the gallery.
struct GalleryFilter {
    enum class Kind { all, running, favorites, sharedByMe, sharedWithMe, category };

    Kind kind = Kind::all;
    // Only read for `category`.
    ImletCategory category = ImletCategory::app;

    static GalleryFilter of(Kind kind) { return {kind, ImletCategory::app}; }
    static GalleryFilter of(ImletCategory category) { return {Kind::category, category}; }

    bool operator==(const GalleryFilter &other) const
    {
        return kind == other.kind && (kind != Kind::category || category == other.category);
    }

    // "all", "running", "favorites", "sharedByMe", "sharedWithMe" or
    // "category.<raw category>", and back; nothing for any other text.
    QString key() const;
    static std::optional<GalleryFilter> fromKey(QStringView key);
};

struct GalleryChip {
    GalleryFilter filter;
    QString title;
    int count = 0;
    bool operator==(const GalleryChip &) const = default;
};

// What the gallery's rules read, taken from the store and its sharing center
// as they stand.
struct GallerySource {
    QList<ProjectRecord> projects;
    QSet<QUuid> running;
    bool hasCenter = false;
    QList<ReceivedImlet> received;
    QSet<QString> online;
    // Own imlets at least one person may open.
    QSet<QUuid> sharedByMe;

    static GallerySource read(const RegistryStore &store);
};

// Which imlets the gallery shows, in which order, and the chips above it.
// On the Running page (`runningOnly`) the filter is not consulted.
namespace Gallery {
QList<ProjectRecord> filteredProjects(const GallerySource &source, bool runningOnly, const GalleryFilter &filter);
QList<ReceivedImlet> sharedWithMeItems(const GallerySource &source, bool runningOnly, const GalleryFilter &filter);
QList<GalleryChip> filterChips(const GallerySource &source, bool runningOnly);
// Stopped favourite command imlets, in the store's order.
QList<ProjectRecord> favoritesToStart(const GallerySource &source);
// The names' order: digit runs by their value, case ignored; below zero
// when `a` comes first.
int compareNames(const QString &a, const QString &b);
} // namespace Gallery
