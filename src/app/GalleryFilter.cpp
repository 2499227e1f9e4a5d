/*
 * Decides which imlets the gallery lists, in which order, and which chips with counts stand above
 * them. GallerySource::read copies what is needed out of the store and its sharing center, and the
 * Gallery functions then work on that copy alone. Own projects and received imlets take separate
 * paths, keepsOwn and keepsShared, because each kind of filter means something different for them.
 * The chip counts rest on the same tests as the lists, so a change to one rule has to be carried
 * through both.
 */
#include "GalleryFilter.h"

#include "ConnectionStore.h"
#include "NameOrder.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "Timestamp.h"

#include <QCollator>

#include <algorithm>

namespace {

constexpr QStringView categoryPrefix = u"category.";

// Both key() and fromKey() search this one table, so a kind added here converts in both
// directions. Category is absent because its key also has to carry the category's raw value.
const QList<std::pair<GalleryFilter::Kind, QStringView>> &plainKeys()
{
    static const QList<std::pair<GalleryFilter::Kind, QStringView>> keys{
        {GalleryFilter::Kind::all, u"all"},
        {GalleryFilter::Kind::running, u"running"},
        {GalleryFilter::Kind::favorites, u"favorites"},
        {GalleryFilter::Kind::sharedByMe, u"sharedByMe"},
        {GalleryFilter::Kind::sharedWithMe, u"sharedWithMe"},
    };
    return keys;
}

bool isOnline(const GallerySource &source, const ReceivedImlet &item)
{
    return source.online.contains(item.ownerID);
}

// The last known isRunning of a received imlet counts only while its owner is online; with the
// owner away it is treated as not running.
bool runsOnline(const GallerySource &source, const ReceivedImlet &item)
{
    return item.info.isRunning && isOnline(source, item);
}

// Sort rank, lowest first: 0 for an available imlet running at an online owner, 1 for any other
// available one, 2 for one that is not available, even if it is marked as running.
int sharedRank(const GallerySource &source, const ReceivedImlet &item)
{
    if (item.state != ReceivedImlet::State::available)
        return 2;
    return runsOnline(source, item) ? 0 : 1;
}

bool keepsOwn(const GallerySource &source, const ProjectRecord &record, const GalleryFilter &filter)
{
    switch (filter.kind) {
    case GalleryFilter::Kind::all:
        return true;
    case GalleryFilter::Kind::running:
        return source.running.contains(record.id);
    case GalleryFilter::Kind::favorites:
        return record.isFavorite;
    case GalleryFilter::Kind::sharedByMe:
        return source.hasCenter && source.sharedByMe.contains(record.id);
    case GalleryFilter::Kind::sharedWithMe:
        return false;
    case GalleryFilter::Kind::category:
        return record.category() == filter.category;
    }
    // Reached only with a value outside the enum; the switch has no default, so compilers can warn
    // when a new kind is not handled.
    return false;
}

// The counterpart of keepsOwn for received imlets. Favorites and sharedByMe are matters of own
// records, so no received imlet passes them.
bool keepsShared(const GallerySource &source, const ReceivedImlet &item, const GalleryFilter &filter)
{
    switch (filter.kind) {
    case GalleryFilter::Kind::all:
    case GalleryFilter::Kind::sharedWithMe:
        return true;
    case GalleryFilter::Kind::running:
        return runsOnline(source, item);
    case GalleryFilter::Kind::favorites:
    case GalleryFilter::Kind::sharedByMe:
        return false;
    case GalleryFilter::Kind::category:
        // A received imlet carries its kind as text, so it is matched against the category's
        // title. A text equal to no title still shows under All but belongs to no category.
        return item.info.kind == title(filter.category);
    }
    return false;
}

// One collator is built on first use and kept, so a sort does not make a new one for each
// comparison.
const QCollator &galleryCollator()
{
    static const QCollator collator = nameCollator();
    return collator;
}

} // namespace

QString GalleryFilter::key() const
{
    if (kind == Kind::category)
        return categoryPrefix.toString() + rawValue(category);
    for (const auto &[k, text] : plainKeys()) {
        if (k == kind)
            return text.toString();
    }
    return {};
}

// The prefix is tested first and includes the dot. The bare text "category" therefore goes on to
// the table, matches nothing there and gives nullopt, as an unknown raw category does.
std::optional<GalleryFilter> GalleryFilter::fromKey(QStringView key)
{
    if (key.startsWith(categoryPrefix)) {
        const std::optional<ImletCategory> category =
            imletCategoryFromRaw(key.mid(categoryPrefix.size()).toString());
        if (!category)
            return std::nullopt;
        return of(*category);
    }
    for (const auto &[k, text] : plainKeys()) {
        if (text == key)
            return of(k);
    }
    return std::nullopt;
}

// A snapshot: later changes in the store do not reach it. With a center but no connections,
// hasCenter is true while received and sharedByMe stay empty.
GallerySource GallerySource::read(const RegistryStore &store)
{
    GallerySource source;
    source.projects = store.projects();
    source.running = store.activeLaunchIDs();
    if (SharingCenter *center = store.sharing()) {
        source.hasCenter = true;
        source.online = center->online();
        if (const ConnectionStore *connections = center->connections()) {
            source.received = connections->received();
            for (const ProjectRecord &record : source.projects) {
                if (!connections->permissions(record.id).isEmpty())
                    source.sharedByMe.insert(record.id);
            }
        }
    }
    return source;
}

int Gallery::compareNames(const QString &a, const QString &b)
{
    return galleryCollator().compare(a, b);
}

QList<ProjectRecord> Gallery::filteredProjects(const GallerySource &source, bool runningOnly,
                                               const GalleryFilter &filter)
{
    // Newest first by the text of each change, which sorts as its date does
    // and costs no date to make; a text that does not read is the distant
    // past, as a record's updatedDate() has it.
    static const QString past = timestampFormatter().string(distantPast());
    // Holds views and a pointer into source, so sorting moves small entries instead of whole
    // records. They stay valid because source outlives the function and the fallback text is
    // static.
    struct Keyed {
        int key;
        QStringView updated;
        const ProjectRecord *record;
    };
    QList<Keyed> kept;
    kept.reserve(source.projects.size());
    for (const ProjectRecord &record : source.projects) {
        const bool running = source.running.contains(record.id);
        // On the Running page being active is the whole test, and keepsOwn is not called.
        if (runningOnly ? !running : !keepsOwn(source, record, filter))
            continue;
        const QStringView updated = timestampFormatter().reads(record.updatedAt) ? QStringView(record.updatedAt) : past;
        // Running weighs 2 and favorite 1: a running favorite gets 3, a running imlet 2, a stopped
        // favorite 1 and the rest 0. A running imlet thus precedes a stopped favorite, however
        // recent the favorite's change is.
        kept.append({(running ? 2 : 0) + (record.isFavorite ? 1 : 0), updated, &record});
    }
    // Stable, so records with equal key and equal time text keep the store's order and do not swap
    // places between two reads.
    std::stable_sort(kept.begin(), kept.end(), [](const Keyed &a, const Keyed &b) {
        if (a.key != b.key)
            return a.key > b.key;
        return a.updated > b.updated;
    });
    QList<ProjectRecord> out;
    out.reserve(kept.size());
    for (const Keyed &k : kept)
        out.append(*k.record);
    return out;
}

QList<ReceivedImlet> Gallery::sharedWithMeItems(const GallerySource &source, bool runningOnly,
                                                const GalleryFilter &filter)
{
    if (runningOnly || !source.hasCenter)
        return {};
    QList<ReceivedImlet> items;
    for (const ReceivedImlet &item : source.received) {
        if (keepsShared(source, item, filter))
            items.append(item);
    }
    // By rank, then by name; equal names keep the order in which they were received.
    std::stable_sort(items.begin(), items.end(), [&](const ReceivedImlet &a, const ReceivedImlet &b) {
        const int ra = sharedRank(source, a);
        const int rb = sharedRank(source, b);
        if (ra != rb)
            return ra < rb;
        return compareNames(a.info.name, b.info.name) < 0;
    });
    return items;
}

QList<GalleryChip> Gallery::filterChips(const GallerySource &source, bool runningOnly)
{
    if (runningOnly)
        return {};
    // Without a center this is an empty list, so received imlets drop out of every count below.
    // The reference keeps the temporary alive to the end of the function.
    const QList<ReceivedImlet> &received = source.hasCenter ? source.received : QList<ReceivedImlet>();
    QList<GalleryChip> chips;
    chips.append({GalleryFilter::of(GalleryFilter::Kind::all), QStringLiteral("All"),
                  int(source.projects.size() + received.size())});

    // Collected apart from chips because whether they are shown depends on how many there are.
    // With 3 own apps and 2 received ones there is one category of 5, equal to All, and it is left
    // out.
    QList<GalleryChip> categories;
    for (ImletCategory category : allImletCategories) {
        int count = 0;
        for (const ProjectRecord &record : source.projects)
            count += record.category() == category ? 1 : 0;
        for (const ReceivedImlet &item : received)
            count += item.info.kind == title(category) ? 1 : 0;
        if (count > 0)
            categories.append({GalleryFilter::of(category), pluralTitle(category), count});
    }
    // One category in use says nothing the "All" chip does not.
    if (categories.size() >= 2)
        chips.append(categories);

    int favorites = 0;
    int sharedByMe = 0;
    for (const ProjectRecord &record : source.projects) {
        favorites += record.isFavorite ? 1 : 0;
        // Asks keepsOwn instead of the set directly, so the count follows the filter's rule,
        // including its need for a center.
        sharedByMe += keepsOwn(source, record, GalleryFilter::of(GalleryFilter::Kind::sharedByMe)) ? 1 : 0;
    }
    if (favorites > 0)
        chips.append({GalleryFilter::of(GalleryFilter::Kind::favorites), QStringLiteral("Favorites"), favorites});

    // Own runs are counted from the active launch ids, received ones through runsOnline, the test
    // their Running filter uses.
    int running = int(source.running.size());
    for (const ReceivedImlet &item : received)
        running += runsOnline(source, item) ? 1 : 0;
    if (running > 0)
        chips.append({GalleryFilter::of(GalleryFilter::Kind::running), QStringLiteral("Running"), running});
    if (sharedByMe > 0)
        chips.append({GalleryFilter::of(GalleryFilter::Kind::sharedByMe), QStringLiteral("Shared by me"), sharedByMe});
    // Needs own imlets too: with none, All already shows exactly the received ones.
    if (!received.isEmpty() && !source.projects.isEmpty())
        chips.append({GalleryFilter::of(GalleryFilter::Kind::sharedWithMe), QStringLiteral("Shared with me"),
                      int(received.size())});
    return chips;
}

// Judged by the snapshot's running set, so a source read before a launch would still list that
// imlet.
QList<ProjectRecord> Gallery::favoritesToStart(const GallerySource &source)
{
    QList<ProjectRecord> out;
    for (const ProjectRecord &record : source.projects) {
        if (record.isFavorite && record.isCommand() && !source.running.contains(record.id))
            out.append(record);
    }
    return out;
}
