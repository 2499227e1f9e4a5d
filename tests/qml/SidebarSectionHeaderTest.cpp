/*
 * Checks that pausing sharing adds a note to the header of the shared section and leaves the
 * favorites header as it was. Both headers come from the same QML and differ in their section
 * property, and both stand in one host while SharingPause is set and cleared.
 */
#include "SharingPause.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

class SidebarSectionHeaderTest : public Sandbox
{
protected:
    void TearDown() override
    {
        // The pause is shared by the process, so it is lifted here even when an assertion ended
        // the test early.
        SharingPause::shared().setMessage(std::nullopt);
        Sandbox::TearDown();
    }
};

// While sharing is paused the shared section says so under its title, with
// the pause's own words (a peer-free text from the signed feed) as its tip.
TEST_F(SidebarSectionHeaderTest, TheSharedSectionSaysWhileSharingIsPaused)
{
    MessageCatcher catcher;
    ItemHost host(QSize(260, 120));
    QQuickItem *shared = host.add(QStringLiteral("app/SidebarSectionHeader.qml"),
                                  {{"section", "shared"}, {"width", 240}}, QPointF(10, 10));
    QQuickItem *favorites = host.add(QStringLiteral("app/SidebarSectionHeader.qml"),
                                     {{"section", "favorites"}, {"width", 240}}, QPointF(10, 70));
    ASSERT_TRUE(shared && favorites) << host.errors().join('\n').toStdString();
    QQuickItem *note = itemNamed(shared, QStringLiteral("sharedPausedNote"));
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->isVisible());
    // A frame is grabbed before each reading of the height, so both readings come from a header
    // that has been laid out.
    host.grab();
    const qreal before = shared->implicitHeight();

    SharingPause::shared().setMessage(QStringLiteral("Sharing is paused for an update."));
    EXPECT_TRUE(note->isVisible());
    // The note has a fixed text; the message that was set does not appear in it.
    EXPECT_EQ(note->property("text").toString(), QStringLiteral("Temporarily unavailable"));
    host.grab();
    EXPECT_GT(shared->implicitHeight(), before) << "the note takes its own line";
    // The favorites header holds the same note item, only hidden.
    EXPECT_FALSE(itemNamed(favorites, QStringLiteral("sharedPausedNote"))->isVisible());
    host.saveScreenshot(QStringLiteral("sidebar-shared-paused.png"));

    SharingPause::shared().setMessage(std::nullopt);
    EXPECT_FALSE(note->isVisible());
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace
