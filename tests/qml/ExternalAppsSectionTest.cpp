/*
 * Loads the external apps settings section over a fake set of installed apps and checks the
 * pickers and the terminal footnote. The apps and saved choices are put in place first, then the
 * section is loaded, and finally a choice is made through its state object to see the texts
 * follow.
 */
#include "Defaults.h"
#include "ExternalApps.h"
#include "Theme.h"

#include "support/FakeApps.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ExternalAppsSectionTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        apps = std::make_unique<FakeApps>(path("apps"));
        host = std::make_unique<ItemHost>(QSize(520, 200));
    }
    void TearDown() override
    {
        // The window goes before the fake apps it was drawn from. Messages are checked after both,
        // so warnings raised while the QML is destroyed count too.
        host.reset();
        apps.reset();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        Sandbox::TearDown();
    }

    // First item with this object name, or null when there is none.
    QQuickItem *named(const QString &name)
    {
        const QList<QQuickItem *> found = itemsNamed(host->window().contentItem(), name);
        return found.isEmpty() ? nullptr : found.first();
    }

    MessageCatcher catcher;
    std::unique_ptr<FakeApps> apps;
    std::unique_ptr<ItemHost> host;
};

// The pickers show the installed apps and the saved choice, and a choice
// made there reaches the footnote at once.
TEST_F(ExternalAppsSectionTest, ThePickersShowTheInstalledAppsAndTheChoice)
{
    apps->addEntry("code.desktop", "Visual Studio Code");
    apps->addEntry("dev.zed.Zed.desktop", "Zed");
    apps->addProgram("gnome-terminal");
    apps->addProgram("ghostty");
    // Saved choices are desktop entry ids, while the pickers show readable names: the id here has
    // to come out as "Zed".
    Defaults::shared().setValue(ExternalApps::editorKey, "dev.zed.Zed.desktop");
    Defaults::shared().setValue(ExternalApps::terminalKey, "com.mitchellh.ghostty.desktop");

    QQuickItem *section = host->add(QStringLiteral("app/ExternalAppsSection.qml"), {{"width", 500}});
    ASSERT_TRUE(section) << host->errors().join('\n').toStdString();
    host->grab();
    EXPECT_EQ(named("editorPicker")->property("displayText").toString(), "Zed");
    EXPECT_EQ(named("terminalPicker")->property("displayText").toString(), "Ghostty");
    EXPECT_EQ(named("terminalFootnote")->property("text").toString(),
              "Claude Code sessions always reopen in Ghostty.");
    host->saveScreenshot("external-apps-section.png");

    QObject *state = section->findChild<QObject *>("externalAppsState");
    ASSERT_TRUE(state);
    // Index 0 is the "Automatic" entry. Calling the state's method skips the popup, and the texts
    // are read with no wait, so the bindings have to update synchronously.
    QMetaObject::invokeMethod(state, "chooseTerminal", Q_ARG(int, 0));
    EXPECT_EQ(named("terminalPicker")->property("displayText").toString(), "Automatic");
    EXPECT_TRUE(named("terminalFootnote")->property("text").toString().startsWith(
        "Claude Code sessions reopen in the terminal you saved them from."));
}

}
