/*
 * Checks how command shortcuts get their defaults, how overrides are saved and read back, and how
 * combinations are written and compared. The fixture's tests share one settings key,
 * customShortcuts: they change it through a ShortcutStore or put raw JSON there before building
 * one, then look at the stored bytes or at a second store from reopened(), which stands for the
 * next launch. The KeyComboText tests touch no settings and check the combination type alone: its
 * text, its key sequence and its reserved list.
 */
#include "Defaults.h"
#include "ShortcutStore.h"
#include "support/Sandbox.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The flags after the key are command, shift, option and control, in that order. Ctrl sits in the
// one stored as command, while control, the last, means Super. So ctrl("r", true) is Ctrl+Shift+R.
KeyCombo ctrl(const QString &key, bool shift = false)
{
    return KeyCombo{key, true, shift, false, false};
}

// The helpers go through Defaults::shared() and not through a store under test, so they show what
// was saved and not what a store holds in memory.
class ShortcutStoreTest : public Sandbox
{
protected:
    // A store as the next launch makes it: the settings file read anew from
    // disk, then the overrides read from it.
    std::unique_ptr<ShortcutStore> reopened()
    {
        // Written out first, since the reload reads the file and a change still held in memory
        // would be missing from it.
        Defaults::shared().sync();
        Defaults::reload();
        // Tests go on with the store returned here and make no more changes through an older one.
        return std::make_unique<ShortcutStore>(Defaults::shared());
    }

    // Parses the raw bytes without a ShortcutStore, which pins the stored format itself. Missing
    // or unparsable data comes out as an empty object.
    static QJsonObject storedObject()
    {
        return QJsonDocument::fromJson(Defaults::shared().value("customShortcuts").toByteArray()).object();
    }

    // Takes bytes because the store reads only those: the same JSON saved as a QString is ignored,
    // as a row of UnreadableDataGivesEveryDefault checks.
    static void store(const QByteArray &json)
    {
        Defaults::shared().setValue("customShortcuts", json);
    }
};

// What each command carries on a fresh installation, written the Linux way,
// and the sequence a menu item gets for it.
TEST_F(ShortcutStoreTest, EveryCommandHasItsDefault)
{
    struct Row
    {
        ShortcutAction action;
        const char *title;
        const char *group;
        const char *shown;
        const char *sequence;
    };
    // The order is part of the expectation, as rows are matched with allCases() by index. It is
    // not the order by group: addFromFolder belongs to General but comes last.
    const Row rows[] = {
        {ShortcutAction::quickOpen, "Quick Open", "General", "Ctrl+K", "Ctrl+K"},
        {ShortcutAction::showImlets, "Show Imlets", "View", "Ctrl+1", "Ctrl+1"},
        {ShortcutAction::showGallery, "Show Gallery", "View", "Ctrl+2", "Ctrl+2"},
        {ShortcutAction::previousTab, "Previous Tab", "View", "Ctrl+Shift+[", "Ctrl+Shift+["},
        {ShortcutAction::nextTab, "Next Tab", "View", "Ctrl+Shift+]", "Ctrl+Shift+]"},
        {ShortcutAction::stop, "Stop", "Imlets", "Ctrl+.", "Ctrl+."},
        {ShortcutAction::restart, "Restart", "Imlets", "Ctrl+R", "Ctrl+R"},
        {ShortcutAction::edit, "Edit Imlet", "Imlets", "Ctrl+I", "Ctrl+I"},
        {ShortcutAction::openInEditor, "Open in Editor", "Imlets", "Ctrl+Shift+E", "Ctrl+Shift+E"},
        {ShortcutAction::openInTerminal, "Open in Terminal", "Imlets", "Ctrl+Shift+T", "Ctrl+Shift+T"},
        {ShortcutAction::showInFinder, "Show in Files", "Imlets", "Ctrl+Shift+R", "Ctrl+Shift+R"},
        {ShortcutAction::continueSession, "Continue Latest Session", "Sessions", "Ctrl+Shift+C", "Ctrl+Shift+C"},
        {ShortcutAction::addFromFolder, "Add from Folder\u2026", "General", "Ctrl+Shift+N", "Ctrl+Shift+N"},
    };
    // Has to hold before the loop, which would read past the end of rows if there were a command
    // without a row.
    ASSERT_EQ(ShortcutActions::allCases().size(), std::size(rows));
    ShortcutStore shortcuts(Defaults::shared());
    for (qsizetype i = 0; i < ShortcutActions::allCases().size(); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.title);
        // Stops at the first command out of place, since the checks after it would compare it with
        // another command's row.
        ASSERT_EQ(ShortcutActions::allCases()[i], row.action) << "listed in order";
        // The raw name is the key in the settings and in the calls that take text, so it has to
        // lead back to the same command.
        const QString raw = ShortcutActions::rawValue(row.action);
        EXPECT_EQ(ShortcutActions::fromRawValue(raw), row.action);
        // Read as UTF-8 because one title ends in an ellipsis, which Latin-1 would turn into three
        // characters.
        EXPECT_EQ(ShortcutActions::title(row.action), QString::fromUtf8(row.title));
        EXPECT_EQ(ShortcutActions::group(row.action), row.group);
        EXPECT_TRUE(shortcuts.isDefault(row.action));
        EXPECT_EQ(shortcuts.displayText(raw), row.shown);
        EXPECT_EQ(shortcuts.keyboardShortcut(row.action), QKeySequence(QString::fromLatin1(row.sequence)));
        EXPECT_EQ(shortcuts.sequences().value(raw).toString(), row.sequence);
    }
    EXPECT_FALSE(ShortcutActions::fromRawValue("Stop")) << "names are compared exactly";
    EXPECT_FALSE(Defaults::shared().contains("customShortcuts")) << "reading writes nothing";
}

// A changed and a cleared shortcut are there after a restart, and a reset
// one is gone again.
TEST_F(ShortcutStoreTest, ChangesSurviveARestart)
{
    {
        // This store is gone at the end of the block, so what the next one knows can only come
        // from the settings.
        ShortcutStore shortcuts(Defaults::shared());
        QSignalSpy changed(&shortcuts, &ShortcutStore::changed);
        shortcuts.set(ctrl(".", true), ShortcutAction::stop);
        // Clearing is not resetting: nullopt is itself saved as an override, while reset() takes
        // the override away.
        shortcuts.set(std::nullopt, ShortcutAction::edit);
        shortcuts.set(ctrl("j"), ShortcutAction::quickOpen);
        EXPECT_EQ(changed.count(), 3) << "each change is told at once";
    }
    EXPECT_EQ(storedObject().value("stop").toObject(),
              (QJsonObject{{"key", "."}, {"command", true}, {"shift", true}, {"option", false}, {"control", false}}));
    // A cleared command is saved with an empty key and every flag off. That keeps it apart from a
    // command with no entry, which has its default.
    EXPECT_EQ(storedObject().value("edit").toObject(),
              (QJsonObject{{"key", ""}, {"command", false}, {"shift", false}, {"option", false}, {"control", false}}));

    std::unique_ptr<ShortcutStore> next = reopened();
    EXPECT_EQ(next->combo(ShortcutAction::stop), ctrl(".", true));
    EXPECT_EQ(next->displayText("stop"), "Ctrl+Shift+.");
    EXPECT_FALSE(next->combo(ShortcutAction::edit)) << "cleared";
    // No shortcut has two forms: nullopt from keyboardShortcut(), and an empty QKeySequence from
    // sequence(), which takes the raw name.
    EXPECT_FALSE(next->keyboardShortcut(ShortcutAction::edit));
    EXPECT_EQ(next->sequence("edit"), QKeySequence());
    EXPECT_FALSE(next->isDefault(ShortcutAction::edit)) << "a cleared shortcut counts as changed";
    EXPECT_TRUE(next->isDefault(ShortcutAction::restart));

    // One cleared and one changed command are reset, and stop is left alone, to show that a reset
    // removes only its own entry.
    next->reset(ShortcutAction::edit);
    next->reset(ShortcutAction::quickOpen);
    std::unique_ptr<ShortcutStore> third = reopened();
    EXPECT_EQ(third->combo(ShortcutAction::edit), ctrl("i"));
    EXPECT_TRUE(third->isDefault(ShortcutAction::quickOpen));
    EXPECT_FALSE(third->isDefault(ShortcutAction::stop));

    third->restoreDefaults();
    std::unique_ptr<ShortcutStore> fourth = reopened();
    for (ShortcutAction action : ShortcutActions::allCases())
        EXPECT_TRUE(fourth->isDefault(action)) << ShortcutActions::rawValue(action).toStdString();
}

// A name that is no command, written by a later version, is kept and written
// back by every save, and used for nothing.
TEST_F(ShortcutStoreTest, UnknownMembersAreKept)
{
    // With command and option set, laterCommand holds Ctrl+Alt+L.
    store(R"({"laterCommand":{"key":"l","command":true,"shift":false,"option":true,"control":false},)"
          R"("restart":{"key":"y","command":true,"shift":false,"option":false,"control":false}})");
    ShortcutStore shortcuts(Defaults::shared());
    EXPECT_EQ(shortcuts.combo(ShortcutAction::restart), ctrl("y"));
    // This is exactly the combination laterCommand holds, so a search through the stored members
    // instead of the known commands would find it.
    EXPECT_FALSE(shortcuts.conflict(KeyCombo{"l", true, false, true, false}, ShortcutAction::stop))
        << "an unknown member holds no combination";

    // Saves once by setting and once by resetting, and the unknown member has to come through
    // both.
    shortcuts.set(ctrl("u"), ShortcutAction::stop);
    shortcuts.reset(ShortcutAction::restart);
    std::unique_ptr<ShortcutStore> next = reopened();
    EXPECT_EQ(next->custom().value("laterCommand"), (KeyCombo{"l", true, false, true, false}));
    // The reset has taken restart out and the change has added stop.
    EXPECT_EQ(next->custom().keys(), (QList<QString>{"laterCommand", "stop"}));
    EXPECT_EQ(next->combo(ShortcutAction::stop), ctrl("u"));
}

// Stored data that does not read as a whole is ignored as a whole, and left
// as it is until the next change writes over it.
TEST_F(ShortcutStoreTest, UnreadableDataGivesEveryDefault)
{
    struct Row
    {
        const char *name;
        // A QVariant, because one row holds a QString where the others hold bytes.
        QVariant stored;
    };
    const Row rows[] = {
        {"not JSON", QByteArray("{\"stop\":")},
        {"one combination lacks control",
         QByteArray(R"({"quickOpen":{"key":"j","command":true,"shift":false,"option":false,"control":false},)"
                    R"("stop":{"key":"u","command":true,"shift":false,"option":false}})")},
        {"a flag written as text",
         QByteArray(R"({"stop":{"key":"u","command":"true","shift":false,"option":false,"control":false}})")},
        {"a key that is a number",
         QByteArray(R"({"stop":{"key":7,"command":true,"shift":false,"option":false,"control":false}})")},
        {"a list, not an object", QByteArray(R"([{"key":"u"}])")},
        {"a member that is no object", QByteArray(R"({"stop":"Ctrl+U"})")},
        {"text in place of data",
         QString(R"({"stop":{"key":"u","command":true,"shift":false,"option":false,"control":false}})")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Set directly and not through store(), which takes bytes only.
        Defaults::shared().setValue("customShortcuts", row.stored);
        std::unique_ptr<ShortcutStore> shortcuts = reopened();
        EXPECT_TRUE(shortcuts->custom().isEmpty());
        EXPECT_EQ(shortcuts->combo(ShortcutAction::stop), ctrl("."));
        // This matters for the row whose stop entry lacks control: its quickOpen entry is complete
        // and says Ctrl+J, yet Ctrl+K is expected, as one bad entry discards the good one too.
        EXPECT_EQ(shortcuts->combo(ShortcutAction::quickOpen), ctrl("k"));
        EXPECT_EQ(Defaults::shared().value("customShortcuts"), row.stored) << "left untouched";
    }
}

// Which other command already has a combination; a cleared command has
// none, and the asking command never conflicts with itself.
TEST_F(ShortcutStoreTest, ConflictsNameTheFirstOtherCommand)
{
    ShortcutStore shortcuts(Defaults::shared());
    // Frees Ctrl+I, so that asking for the default of edit finds nobody.
    shortcuts.set(std::nullopt, ShortcutAction::edit);
    // Ctrl+1 now belongs to two commands, to showImlets by default and to openInTerminal by this
    // change. set() does not refuse a combination already in use; finding that out is left to
    // conflict().
    shortcuts.set(ctrl("1"), ShortcutAction::openInTerminal);
    struct Row
    {
        const char *name;
        KeyCombo combo;
        // The command that asks, which the search passes over.
        ShortcutAction except;
        std::optional<ShortcutAction> expected;
    };
    // For Ctrl+1, stop is told showImlets, which comes before openInTerminal in allCases(). When
    // showImlets itself asks, it is skipped and openInTerminal is the answer.
    const Row rows[] = {
        {"its own combination", ctrl("k"), ShortcutAction::quickOpen, std::nullopt},
        {"another's combination", ctrl("k"), ShortcutAction::stop, ShortcutAction::quickOpen},
        {"Shift makes another combination", ctrl("r", true), ShortcutAction::restart, ShortcutAction::showInFinder},
        {"the same key without Shift", ctrl("r"), ShortcutAction::showInFinder, ShortcutAction::restart},
        {"a cleared command's default", ctrl("i"), ShortcutAction::stop, std::nullopt},
        {"the first in list order", ctrl("1"), ShortcutAction::stop, ShortcutAction::showImlets},
        {"the later one when the first asks", ctrl("1"), ShortcutAction::showImlets, ShortcutAction::openInTerminal},
        {"Alt makes another combination", KeyCombo{"k", true, false, true, false}, ShortcutAction::stop,
         std::nullopt},
        {"Super is not Ctrl", KeyCombo{"k", false, false, false, true}, ShortcutAction::stop, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shortcuts.conflict(row.combo, row.except), row.expected);
    }
}

// The one way combinations are written, and what a menu item can carry.
TEST(KeyComboText, ShowsTheLinuxWay)
{
    struct Row
    {
        const char *name;
        KeyCombo combo;
        const char *shown;
        // What keyboardShortcut() gives, with nullopt where the key cannot be made into a
        // sequence.
        std::optional<QKeySequence> sequence;
    };
    // The text puts Super, Ctrl, Alt and Shift in that order, which is not the order of the
    // fields. The stored key delete means Backspace, in the text and in the sequence alike. Text
    // and sequence can part: the key kk is shown as Ctrl+KK but has no sequence.
    const Row rows[] = {
        {"every modifier in its order", KeyCombo{"a", true, true, true, true}, "Super+Ctrl+Alt+Shift+A",
         QKeySequence(Qt::META | Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_A)},
        {"space by name", KeyCombo{" ", true, false, true, false}, "Ctrl+Alt+Space",
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space)},
        {"delete is Backspace", ctrl("delete"), "Ctrl+Backspace", QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
        {"return is Enter", ctrl("return"), "Ctrl+Enter", QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {"punctuation as itself", ctrl(","), "Ctrl+,", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"a letter upper-cased", KeyCombo{"e", false, true, false, true}, "Super+Shift+E",
         QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_E)},
        {"a letter beyond ASCII", ctrl("\u00e9"), "Ctrl+\u00c9", QKeySequence(Qt::CTRL | Qt::Key_Eacute)},
        {"two characters carry nothing", ctrl("kk"), "Ctrl+KK", std::nullopt},
        {"no key carries nothing", KeyCombo{}, "", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.combo.displayText(), QString::fromUtf8(row.shown));
        EXPECT_EQ(row.combo.keyboardShortcut(), row.sequence);
    }
}

// The standard combinations are matched on all five fields.
TEST(KeyComboText, ReservedNeedsAnExactMatch)
{
    EXPECT_EQ(KeyCombo::reserved().size(), 22);
    EXPECT_TRUE(ctrl("q").isReserved());
    // Shift counts both ways: Ctrl+Q is reserved and Ctrl+Shift+Q is not, while Ctrl+Shift+3 is
    // reserved and Ctrl+3 is not.
    EXPECT_FALSE(ctrl("q", true).isReserved()) << "Ctrl+Shift+Q is free";
    EXPECT_TRUE(ctrl("3", true).isReserved());
    EXPECT_FALSE(ctrl("3").isReserved());
    EXPECT_TRUE((KeyCombo{" ", false, false, false, true}).isReserved()) << "Super+Space";
    EXPECT_TRUE(ctrl("`").isReserved());
    QStringList shown;
    for (const KeyCombo &combo : KeyCombo::reserved())
        shown << combo.displayText();
    // Pins the order as well as the members. No command's default is among them, though some are
    // close: Ctrl+Shift+N and Ctrl+Shift+C differ from Ctrl+N and Ctrl+C by Shift alone.
    EXPECT_EQ(shown.join(' '), "Ctrl+Q Ctrl+W Ctrl+H Ctrl+M Ctrl+, Ctrl+Space Ctrl+N Ctrl+F Ctrl+/ Ctrl+C Ctrl+V "
                               "Ctrl+X Ctrl+Z Ctrl+A Ctrl+Shift+Z Ctrl+Shift+3 Ctrl+Shift+4 Ctrl+Shift+5 "
                               "Ctrl+Backspace Ctrl+` Super+Space Ctrl+Alt+Space");
}

// What a list shows, group by group: New Imlet first in General, the fixed
// shortcuts after the commands of their group.
TEST_F(ShortcutStoreTest, ListsEveryGroupInOrder)
{
    ShortcutStore shortcuts(Defaults::shared());
    // A cleared command keeps its row in the list and shows None for its keys.
    shortcuts.set(std::nullopt, ShortcutAction::stop);
    QStringList lines;
    // Each group is a map with a name and its rows, and each row a map with a title and its keys
    // as text. They are flattened to one line per group, so a single comparison covers order,
    // titles and keys.
    for (const QVariant &group : shortcuts.reference()) {
        QStringList rows;
        for (const QVariant &row : group.toMap().value("rows").toList())
            rows << row.toMap().value("title").toString() + "=" + row.toMap().value("keys").toString();
        lines << group.toMap().value("name").toString() + ": " + rows.join(", ");
    }
    EXPECT_EQ(lines.join('\n').toStdString(),
              "General: New Imlet=Ctrl+N, Quick Open=Ctrl+K, Add from Folder\u2026=Ctrl+Shift+N, "
              "Paste a Link or File=Ctrl+V, Find=Ctrl+F, Settings\u2026=Ctrl+,, Keyboard Shortcuts=Ctrl+/\n"
              "View: Show Imlets=Ctrl+1, Show Gallery=Ctrl+2, Previous Tab=Ctrl+Shift+[, Next Tab=Ctrl+Shift+]\n"
              "Imlets: Stop=None, Restart=Ctrl+R, Edit Imlet=Ctrl+I, Open in Editor=Ctrl+Shift+E, "
              "Open in Terminal=Ctrl+Shift+T, Show in Files=Ctrl+Shift+R, Move Selection=Up Down, "
              "Start or Open=Enter, Remove Imlet\u2026=Ctrl+Backspace\n"
              "Sessions: Continue Latest Session=Ctrl+Shift+C\n"
              "Quick Open: Show Its Page=Ctrl+Enter, Close=Esc");

    // Only the standard shortcuts say why they cannot change.
    const QVariantList general = ShortcutStore::layout().first().toMap().value("rows").toList();
    // New Imlet has Ctrl+N, which is in the reserved list, and still carries no tip.
    EXPECT_EQ(general[0].toMap().value("tip").toString(), "") << "New Imlet";
    EXPECT_EQ(general[1].toMap().value("tip").toString(), "") << "Quick Open";
    // Going by the order above, this is Paste a Link or File, the first fixed row after the
    // commands of General.
    EXPECT_EQ(general[3].toMap().value("tip").toString(), "A standard Linux shortcut; it can't be changed");
}

} // namespace
