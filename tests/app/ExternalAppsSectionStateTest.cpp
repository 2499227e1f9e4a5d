#include "ExternalAppsSectionState.h"

#include "Defaults.h"
#include "ExternalApps.h"
#include "support/FakeApps.h"
#include "support/Sandbox.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ExternalAppsSectionStateTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        apps = std::make_unique<FakeApps>(path("apps"));
    }
    void TearDown() override
    {
        apps.reset();
        Sandbox::TearDown();
    }

    // The rows as the picker shows them, "—" for a divider.
    static QStringList titles(const QVariantList &rows)
    {
        QStringList shown;
        for (const QVariant &row : rows) {
            const QVariantMap each = row.toMap();
            shown << (each.value("divider").toBool() ? QStringLiteral("—") : each.value("title").toString());
        }
        return shown;
    }
    static QString selected(const QVariantList &rows, int index) { return titles(rows).value(index); }

    std::optional<QString> saved(const QString &key) const { return Defaults::shared().stringValue(key); }

    std::unique_ptr<FakeApps> apps;
};

TEST_F(ExternalAppsSectionStateTest, TheEditorPickerListsWhatIsInstalledAndSavesThePick)
{
    {
        SCOPED_TRACE("no known editor installed");
        ExternalAppsSectionState section;
        EXPECT_EQ(titles(section.editorRows()), (QStringList{"None installed", "—", "Other…"}));
        EXPECT_EQ(selected(section.editorRows(), section.editorIndex()), "None installed");
    }
    apps->addEntry("code.desktop", "Visual Studio Code");
    apps->addEntry("cursor.desktop", "Cursor", "/bin/true %F", {}, FakeApps::Place::user);
    ExternalAppsSectionState section;
    EXPECT_EQ(titles(section.editorRows()), (QStringList{"Cursor", "Visual Studio Code", "—", "Other…"}))
        << "in table order, wherever the entries live";
    EXPECT_EQ(selected(section.editorRows(), section.editorIndex()), "Cursor") << "nothing saved: the first";

    EXPECT_FALSE(section.chooseEditor(1));
    EXPECT_EQ(saved(ExternalApps::editorKey), "code.desktop");
    EXPECT_EQ(selected(section.editorRows(), section.editorIndex()), "Visual Studio Code");

    Defaults::shared().setValue(ExternalApps::editorKey, "dev.zed.Zed.desktop");
    EXPECT_EQ(selected(section.editorRows(), section.editorIndex()), "Cursor") << "a saved editor since removed";
}

TEST_F(ExternalAppsSectionStateTest, OtherAddsThePickedEditorAndACancelledPickChangesNothing)
{
    apps->addEntry("code.desktop", "Visual Studio Code");
    const QString own = apps->addEntry("sublime_text.desktop", "Sublime Text", "/bin/true %F", {},
                                       FakeApps::Place::user);
    ExternalAppsSectionState section;
    ASSERT_FALSE(section.chooseEditor(0));
    const int other = static_cast<int>(section.editorRows().size()) - 1;

    ASSERT_TRUE(section.chooseEditor(other)) << "Other… asks for a file";
    EXPECT_EQ(selected(section.editorRows(), section.editorIndex()), "Visual Studio Code");
    section.useCustomEditor(QUrl());
    EXPECT_EQ(saved(ExternalApps::editorKey), "code.desktop");
    EXPECT_FALSE(Defaults::shared().contains(ExternalApps::customEditorKey));
    EXPECT_EQ(selected(section.editorRows(), section.editorIndex()), "Visual Studio Code");

    ASSERT_TRUE(section.chooseEditor(other));
    section.useCustomEditor(QUrl::fromLocalFile(own));
    EXPECT_EQ(titles(section.editorRows()), (QStringList{"Visual Studio Code", "Sublime Text", "—", "Other…"}));
    EXPECT_EQ(selected(section.editorRows(), section.editorIndex()), "Sublime Text");
    EXPECT_EQ(saved(ExternalApps::editorKey), own);
}

TEST_F(ExternalAppsSectionStateTest, TheTerminalPickerSavesTheChoiceAndTheFootnoteFollows)
{
    apps->addProgram("kgx");
    apps->addProgram("warp-terminal");
    apps->addProgram("konsole");
    Defaults::shared().setValue(ExternalApps::terminalKey, "com.mitchellh.ghostty.desktop");
    ExternalAppsSectionState section;
    const QVariantList rows = section.terminalRows();
    EXPECT_EQ(titles(rows), (QStringList{"Automatic", "—", "GNOME Console", "Warp", "Konsole"}))
        << "every installed terminal, those that cannot run scripts too";
    EXPECT_EQ(selected(rows, section.terminalIndex()), "Automatic") << "the saved terminal is not installed";
    EXPECT_EQ(section.footnote(), "Claude Code sessions reopen in the terminal you saved them from. Imlet notes it "
                                  "when you use /imlet, and it stays on this computer.");

    struct Row {
        const char *what;
        int row;
        QString stored;
        QString footnote;
    };
    const Row picks[] = {
        {"a terminal that runs scripts", 2, "org.gnome.Console.desktop",
         "Claude Code sessions always reopen in GNOME Console."},
        {"one that cannot", 3, "dev.warp.Warp.desktop",
         "Warp opens project folders. Sessions reopen in Terminal, since Warp can't run Imlet's scripts."},
        {"Automatic stores the empty text", 0, "",
         "Claude Code sessions reopen in the terminal you saved them from. Imlet notes it when you use /imlet, and it "
         "stays on this computer."},
        {"the divider is no choice", 1, "", ""},
    };
    for (const Row &pick : picks) {
        SCOPED_TRACE(pick.what);
        const QString before = section.footnote();
        section.chooseTerminal(pick.row);
        EXPECT_EQ(saved(ExternalApps::terminalKey), pick.stored);
        EXPECT_EQ(section.footnote(), pick.footnote.isEmpty() ? before : pick.footnote);
        EXPECT_EQ(section.terminalIndex(), pick.row == 1 ? 0 : pick.row);
    }
}

}
