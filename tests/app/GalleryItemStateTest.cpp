/*
 * Drives GalleryItemState, which presents one imlet of a store by its id, over a store in a
 * sandbox. Each test sets the store and the id, checks known(), and then calls actions by name
 * through perform(), whose result says whether the action was taken. Its effect comes back by way
 * of the store, so the tests wait for it instead of reading it at once.
 */
#include "GalleryItemState.h"

#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"

#include "support/ListenerSandbox.h"
#include "support/RecordingOpener.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class GalleryItemStateTest : public ListenerSandbox
{
protected:
    static QStringList titles(const QVariantList &menu)
    {
        QStringList out;
        for (const QVariant &entry : menu)
            out << entry.toMap().value("title").toString();
        return out;
    }

    RecordingOpener opener;
};

// The state reads the record again whenever the store changes it, so what a
// view shows follows a change made anywhere, and its actions act on the
// record as it is then.
TEST_F(GalleryItemStateTest, FollowsTheStoreAndActsOnTheRecordAsItIsNow)
{
    // exec replaces the shell with sleep, so the run lasts until the test stops it and prints no
    // address.
    const ProjectRecord tool = bashImlet(QStringLiteral("Invoice Tool"), "exec sleep 60\n");
    storeWith({tool});
    GalleryItemState state;
    state.setStore(store.get());
    state.setImletID(uuidText(tool.id));
    ASSERT_TRUE(state.known());
    EXPECT_TRUE(titles(state.cardMenu()).contains(QStringLiteral("Add to Favorites")));

    // Attached after the id is set, so signals from the first load do not count.
    QSignalSpy changed(&state, &GalleryItemState::changed);
    EXPECT_TRUE(state.perform(QStringLiteral("favorite")));
    ASSERT_TRUE(waitUntil([&] { return titles(state.cardMenu()).contains(QStringLiteral("Remove from Favorites")); }));
    EXPECT_GT(changed.count(), 0);

    // Twice from the same state: the second flips the record as it is now.
    EXPECT_TRUE(state.perform(QStringLiteral("favorite")));
    ASSERT_TRUE(waitUntil([&] { return titles(state.cardMenu()).contains(QStringLiteral("Add to Favorites")); }));
    // Asks the store itself, since the menu text alone would not prove that the record changed.
    EXPECT_FALSE(store->record(tool.id)->isFavorite);

    // One action name works both ways: it starts the idle imlet here and stops the running one
    // below.
    EXPECT_TRUE(state.perform(QStringLiteral("primary")));
    ASSERT_TRUE(waitUntil([&] { return state.isRunning(); }));
    EXPECT_EQ(state.pillTitle(), QStringLiteral("Stop"));
    EXPECT_FALSE(state.perform(QStringLiteral("openAddress"))) << "it serves no address";
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(state.perform(QStringLiteral("primary")));
    ASSERT_TRUE(waitUntil([&] { return !state.isRunning(); }));
}

TEST_F(GalleryItemStateTest, DoesNothingForAnUnknownImletOrAnActionItDoesNotOffer)
{
    ProjectRecord idea = bashImlet(QStringLiteral("Idea"), "exit 0\n");
    idea.launch = LaunchAction::none();
    storeWith({idea});

    GalleryItemState gone;
    gone.setStore(store.get());
    // A well-formed id that the store does not hold.
    gone.setImletID(uuidText(QUuid::createUuid()));
    EXPECT_FALSE(gone.known());
    EXPECT_FALSE(gone.perform(QStringLiteral("favorite")));
    EXPECT_TRUE(gone.cardMenu().isEmpty());

    GalleryItemState state;
    state.setStore(store.get());
    state.setImletID(uuidText(idea.id));
    ASSERT_TRUE(state.known());
    EXPECT_FALSE(state.pillShown());
    // perform() has to refuse by itself what the menu does not offer; leaving an item out of the
    // menu is not enough.
    EXPECT_FALSE(state.perform(QStringLiteral("addToAppMenu")));
    EXPECT_FALSE(state.perform(QStringLiteral("remove")));
    EXPECT_FALSE(titles(state.cardMenu()).contains(QStringLiteral("Add to App Menu…")));
    // A refused action must leave no launcher file behind. entryList also returns an empty list
    // when the folder does not exist.
    const QString appMenu = QDir::homePath() + QStringLiteral("/.local/share/applications");
    EXPECT_TRUE(QDir(appMenu).entryList({QStringLiteral("*.desktop")}).isEmpty());

    // The store's record went away: so does everything the views show.
    store->remove(idea);
    ASSERT_TRUE(waitUntil([&] { return !state.known(); }));
    EXPECT_EQ(state.name(), QString());
}

} // namespace
