/*
 * Checks the sheet that takes a teammate's invite, once alone in both appearances and once inside
 * the sheet host that follows the content state. Each test calls startCenter first, passes the
 * fixture's objects to the QML as properties, sends key or mouse events to the window and reads
 * named items back. Each ends by requiring that no messages were caught.
 */
#include "ContentViewState.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/NetworkFixture.h"
#include "support/WaitFor.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

class AddTeammateSheetTest : public NetworkFixture
{
protected:
    void TearDown() override
    {
        // Items go before the objects they were given as properties.
        host.reset();
        Theme::shared().setDark(false);
        // content is destroyed only after TearDown, so it lets go of the registry before the base
        // fixture is torn down.
        content.setStore(nullptr);
        NetworkFixture::TearDown();
    }

    MessageCatcher catcher;
    ContentViewState content;
    std::unique_ptr<ItemHost> host;
};

TEST_F(AddTeammateSheetTest, ReturnInTheEmptyFieldShowsWhyAndContinueStaysOff)
{
    startCenter("");
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        host = std::make_unique<ItemHost>(QSize(480, 260));
        QQuickItem *sheet = host->add(QStringLiteral("app/AddTeammateSheet.qml"),
                                      {{"center", QVariant::fromValue<QObject *>(center.get())}, {"width", 460}},
                                      QPointF(10, 10));
        ASSERT_TRUE(sheet) << host->errors().join('\n').toStdString();
        host->grab();
        QQuickItem *field = itemNamed(sheet, QStringLiteral("inviteField"));
        QQuickItem *go = itemNamed(sheet, QStringLiteral("continueButton"));
        ASSERT_TRUE(field && go);
        // Compares just the end of the placeholder: "/i/" and the ellipsis, a single character,
        // make the 4. What stands before it is left open.
        EXPECT_EQ(field->property("placeholderText").toString().right(4), QStringLiteral("/i/\u2026"));
        EXPECT_FALSE(go->isEnabled());
        EXPECT_FALSE(itemNamed(sheet, QStringLiteral("inviteProblem"))->isVisible());

        field->forceActiveFocus();
        // Return is handled by the field although the button is disabled, and that is what brings
        // up the problem text.
        QTest::keyClick(&host->window(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return itemNamed(sheet, QStringLiteral("inviteProblem"))->isVisible(); }));
        EXPECT_EQ(itemNamed(sheet, QStringLiteral("inviteProblemText"))->property("text").toString(),
                  QStringLiteral("That doesn't look like an Imlet invite. Ask them to copy it again."));
        EXPECT_FALSE(go->isEnabled());

        for (const char c : std::string("  "))
            QTest::keyClick(&host->window(), c);
        EXPECT_FALSE(go->isEnabled()) << "blanks are no invite";
        // The field now holds two blanks and an "x". That enables the button, so it asks for some
        // visible text, not for a valid invite.
        for (const char c : std::string("x"))
            QTest::keyClick(&host->window(), c);
        EXPECT_TRUE(go->isEnabled());
        host->saveScreenshot(dark ? QStringLiteral("add-teammate-dark.png") : QStringLiteral("add-teammate-light.png"));
        // Destroyed inside the loop, so messages from taking the sheet down are caught before the
        // check below, and no old sheet sees the theme change.
        host.reset();
    }
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(AddTeammateSheetTest, TheWindowsSheetsShowItAndCancelClosesIt)
{
    startCenter("");
    content.setStore(registry.get());
    host = std::make_unique<ItemHost>(QSize(700, 500));
    QQuickItem *sheets = host->add(QStringLiteral("app/SheetHost.qml"),
                                   {{"store", QVariant::fromValue<QObject *>(registry.get())},
                                    {"state", QVariant::fromValue<QObject *>(&content)},
                                    {"width", 700},
                                    {"height", 500}});
    ASSERT_TRUE(sheets) << host->errors().join('\n').toStdString();
    content.addTeammate();
    EXPECT_EQ(content.presentation(), QStringLiteral("addTeammate"));
    QQuickItem *sheet = nullptr;
    // A width above zero is part of the condition because the click below aims at the centre of
    // the Cancel button, which needs a sheet that has been laid out.
    ASSERT_TRUE(waitUntil([&] {
        sheet = itemNamed(host->window().contentItem(), QStringLiteral("addTeammateSheet"));
        return sheet && sheet->isVisible() && sheet->width() > 0;
    }));
    host->grab();
    host->saveScreenshot(QStringLiteral("add-teammate-in-window.png"));
    clickCentre(host->window(), itemNamed(sheet, QStringLiteral("cancelButton")));
    // Cancel has to empty the presentation in the content state, not merely hide the item.
    ASSERT_TRUE(waitUntil([&] { return content.presentation().isEmpty(); }));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}
