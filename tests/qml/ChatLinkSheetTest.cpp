/*
 * Fills in the sheet that attaches a web conversation to a project, using mouse and keyboard
 * events, and checks both what it shows and what reaches the registry. The fixture stores one
 * project, opens the sheet for it by its id and counts the sheet's done signal. Attached chats are
 * read back after loading the store again, so a test sees what was saved and not just what was
 * held in memory.
 */
#include "RegistryStore.h"

#include "UuidText.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The sheet as the sessions tab shows it, typed into with the keyboard.
class ChatLinkSheetTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // The project has to be in the registry before the store starts, as the sheet knows it by
        // nothing but its id.
        writeRegistry({site});
        store = startedStore(registryPath());
        host = std::make_unique<ItemHost>(QSize(400, 260));
        sheet = host->add(QStringLiteral("app/ChatLinkSheet.qml"),
                          {{"store", QVariant::fromValue(store.get())}, {"projectID", uuidText(site.id)}});
        ASSERT_TRUE(sheet) << host->errors().join('\n').toStdString();
        done = std::make_unique<QSignalSpy>(sheet, SIGNAL(done()));
    }
    // The spy watches the sheet, the sheet lives in the host, and the sheet points to the store,
    // so they go in that order. The messages are read last to include warnings from all three.
    void TearDown() override
    {
        done.reset();
        host.reset();
        store.reset();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        Sandbox::TearDown();
    }

    void clickCentre(const QString &name)
    {
        QQuickItem *item = itemNamed(sheet, name);
        ASSERT_TRUE(item) << name.toStdString();
        // Drawing a frame first puts the item in its final place. That matters again after the
        // error text appears, which may move what is below it.
        host->grab();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&host->window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Replaces what the field holds: the click gives it the focus and Ctrl+A selects the old text,
    // which the first character then overwrites. Characters are sent as text with an unknown key,
    // so signs such as ":" and "/" need no key code. An empty text would leave the old one
    // selected but in place.
    void type(const QString &field, const QString &text)
    {
        clickCentre(field);
        QTest::keyClick(&host->window(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, &host->window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QString text(const QString &name) { return itemNamed(sheet, name)->property("text").toString(); }
    bool shown(const QString &name) { return itemNamed(sheet, name)->isVisible(); }
    // Loads from disk first. The project must be in the registry, as its record is used without a
    // check.
    QList<SessionEntry> storedSessions()
    {
        store->load();
        return store->record(site.id)->allSessions();
    }

    ProjectRecord site{QUuid::createUuid(), "Pricing", "", "Claude Code", "~/work/pricing",
                       LaunchAction{LaunchKind::none, ""}, std::nullopt, std::nullopt, false,
                       "2025-03-14T09:26:53.589Z", "2025-03-14T09:26:53.589Z"};
    MessageCatcher catcher;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ItemHost> host;
    QQuickItem *sheet = nullptr;
    std::unique_ptr<QSignalSpy> done;
};

TEST_F(ChatLinkSheetTest, ALinkOfOnlySpacesKeepsAddDisabledAndReturnDoesNothing)
{
    EXPECT_EQ(text("explanation"), "A claude.ai or ChatGPT conversation that worked on Pricing.");
    type("linkField", "   ");
    EXPECT_FALSE(itemNamed(sheet, "addButton")->isEnabled());

    // Return is the other way to add, so it too must be shown to do nothing while the button is
    // disabled.
    QTest::keyClick(&host->window(), Qt::Key_Return);

    EXPECT_EQ(done->count(), 0);
    EXPECT_FALSE(shown("errorText"));
    EXPECT_TRUE(storedSessions().isEmpty());
}

// A refused link leaves the sheet open with the sentence under the fields
// and the typed texts in place; the corrected link is then attached.
TEST_F(ChatLinkSheetTest, ShowsTheRefusalAndThenAddsTheCorrectedLink)
{
    // A well-formed address of an unsupported site, so the button is enabled and the refusal comes
    // on adding.
    type("linkField", "https://example.com/chat/1");
    type("titleField", "Brainstormed pricing rules");
    clickCentre("addButton");

    EXPECT_EQ(done->count(), 0);
    ASSERT_TRUE(shown("errorText"));
    EXPECT_EQ(text("errorText"), "Paste a claude.ai or ChatGPT conversation link.");
    EXPECT_EQ(text("linkField"), "https://example.com/chat/1");
    EXPECT_EQ(text("titleField"), "Brainstormed pricing rules");
    EXPECT_TRUE(storedSessions().isEmpty());
    host->saveScreenshot("chat-link-sheet-error.png");

    // The spaces around the link are part of the test: the stored link has none. The title is not
    // typed again and must survive the refusal.
    type("linkField", " https://claude.ai/chat/7f3e ");
    QTest::keyClick(&host->window(), Qt::Key_Return);

    EXPECT_EQ(done->count(), 1);
    const QList<SessionEntry> sessions = storedSessions();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().link, QStringLiteral("https://claude.ai/chat/7f3e"));
    EXPECT_EQ(sessions.first().summary, QStringLiteral("Brainstormed pricing rules"));
    // The provider is worked out from the link, as nothing in the sheet was set to name it.
    EXPECT_EQ(sessions.first().provider, SessionEntry::claudeWebProvider);
    EXPECT_EQ(store->notice(), "Added the chat to Pricing");
}

TEST_F(ChatLinkSheetTest, CancelAndEscapeCloseWithoutAttaching)
{
    type("linkField", "https://chatgpt.com/c/1");
    QTest::keyClick(&host->window(), Qt::Key_Escape);
    EXPECT_EQ(done->count(), 1);
    clickCentre("cancelButton");
    // The sheet reports that it is done but does not remove itself. Nothing in the host acts on
    // the signal, so the same sheet can be cancelled a second time and the count reaches 2.
    EXPECT_EQ(done->count(), 2);
    EXPECT_TRUE(storedSessions().isEmpty());
}

}
