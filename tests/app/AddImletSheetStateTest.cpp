/*
 * Drives the sheet that turns a dropped folder or a web link into an imlet, from the drop step
 * through reading, unclear or link entry to the review and the save. The fixture takes the place
 * of the slow parts: detections and page reads are queued with their callbacks until a test
 * answers them, and timers run on a manual clock. A test therefore loads something, answers the
 * queued question, advances the clock past the reveal and then looks at the step. Saving goes
 * through a real registry store in the sandbox, so tests check both its records and the files on
 * disk.
 */
#include "AddImletSheetState.h"

#include "ContentViewState.h"
#include "ManagedRun.h"
#include "ProjectDetector.h"
#include "RegistryStore.h"
#include "StartScripts.h"
#include "Timestamp.h"
#include "UuidText.h"

#include "support/FakeApps.h"
#include "support/ManualClock.h"
#include "support/RecordingClipboard.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>

using namespace std::chrono_literals;

namespace {

// Builds the answer a detector would give, with findings numbered from 1: a count of 2 gives
// "Finding 1" and "Finding 2". Only the number matters to the reveal's timing, so the texts are
// filler. Zero findings is allowed and leaves the list empty.
Detection folderDetection(const QString &name, const QString &folder, int findings,
                          Detection::Launch launch = Detection::Launch::newScript("npm start"))
{
    Detection d;
    d.name = name;
    d.projectPath = folder;
    d.launch = std::move(launch);
    d.source = QStringLiteral("Other");
    for (int i = 0; i < findings; ++i)
        d.findings << QStringLiteral("Finding %1").arg(i + 1);
    return d;
}

// Each test gets a fresh store and a fresh state. Nothing is detected or fetched unless the test
// answers it, so a test that forgets to answer stays on the step it was on.
class AddImletSheetStateTest : public Sandbox
{
protected:
    // A folder the state asked about, with the callback that delivers the result. Keeping both
    // lets a test choose when, and in which order, the answers land.
    struct PendingDetection {
        QString path;
        std::function<void(Detection)> answer;
    };
    // The same for a link's page. The answer is optional because a page may yield nothing.
    struct PendingPage {
        QUrl url;
        std::function<void(std::optional<PageMeta>)> answer;
    };

    // The store is loaded before the state gets it, and the clock, detector and page reader are in
    // place before any test loads something. A later swap would leave a read already under way
    // with the old one.
    void SetUp() override
    {
        Sandbox::SetUp();
        store = std::make_unique<RegistryStore>(registryPath());
        store->load();
        state = std::make_unique<AddImletSheetState>();
        state->setStore(store.get());
        state->setTimerMaker(clock.timers());
        // The question is queued and the call returns at once, so the state sees a detector that
        // is still busy. The context object is ignored here, which means an answer can be
        // delivered even after the state has moved on to another folder.
        state->setDetector([this](const QString &path, QObject *, std::function<void(Detection)> answer) {
            detections.push_back({path, std::move(answer)});
        });
        state->setPageReader([this](const QUrl &url, QObject *, std::function<void(std::optional<PageMeta>)> answer) {
            pages.push_back({url, std::move(answer)});
        });
    }

    void TearDown() override
    {
        // The state was given a bare pointer to the store, so it is destroyed first. The sandbox
        // goes last because the store's registry file lies inside it.
        state.reset();
        store.reset();
        Sandbox::TearDown();
    }

    // Lets the reveal run to its end.
    void finishReveal() { clock.advance(10s); }

    // Reads a detection as though `folder` had been dropped and detected.
    void readDetection(const Detection &detection)
    {
        state->loadURL(QUrl::fromLocalFile(detection.projectPath));
        ASSERT_FALSE(detections.empty());
        // Takes the oldest question, so a test must have no earlier one waiting or the detection
        // would answer the wrong load. The entry leaves the queue before its answer runs, which
        // keeps the queue right even if the answer leads to another question.
        auto pending = std::move(detections.front());
        detections.pop_front();
        pending.answer(detection);
        finishReveal();
    }

    void readLink(const QString &text)
    {
        // A link needs no answer from the test to reach the review, but its reading begins on a
        // later turn of the event loop. Without processing events first, the clock would advance
        // before there was a reveal to run. The page question stays queued for the test to answer.
        state->loadLinkText(text);
        QCoreApplication::processEvents();
        finishReveal();
    }

    // Shared by every timer the state makes through it. Time stands still between calls to
    // advance, so the checks on single milliseconds below don't depend on the machine's speed.
    ManualClock clock;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<AddImletSheetState> state;
    // Oldest first. Tests that answer an entry in place must clear the queue themselves, or the
    // next size check counts the old one too.
    std::deque<PendingDetection> detections;
    std::deque<PendingPage> pages;
};

// The reveal shows one finding per interval and moves on 0.25 s after the
// last; the interval is 0.8 s shared out, but never under 0.18 s.
TEST_F(AddImletSheetStateTest, RevealsFindingsOneByOneThenMovesOn)
{
    struct Row {
        const char *name;
        int findings;
        std::chrono::milliseconds interval;
        Detection::Launch launch;
        const char *endStep;
    };
    // The intervals follow from 800 ms divided by the number of findings: 800 for one and 400 for
    // two. Ten would get 80 ms each, so the floor of 180 applies and the whole reveal takes 1.8 s
    // and then the pause. With no findings the interval is unused, as the inner loop doesn't run.
    const Row rows[] = {
        {"no findings wait only the pause", 0, 0ms, Detection::Launch::newScript("npm start"), "review"},
        {"one finding takes the whole 0.8 s", 1, 800ms, Detection::Launch::newScript("npm start"), "review"},
        {"two share it", 2, 400ms, Detection::Launch::newScript("npm start"), "review"},
        {"ten are held at 0.18 s", 10, 180ms, Detection::Launch::newScript("npm start"), "review"},
        {"an unclear launch ends at the unclear step", 2, 400ms, Detection::Launch::unclear("No clear start."),
         "unclear"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        state->loadURL(QUrl::fromLocalFile(path("p")));
        // Loading alone must not leave the drop step; the reading step appears once the answer is
        // in.
        EXPECT_EQ(state->step(), "drop") << "the step waits for the detection";
        ASSERT_EQ(detections.size(), 1u);
        detections.front().answer(folderDetection("P", path("p"), row.findings, row.launch));
        detections.clear();
        EXPECT_EQ(state->step(), "reading");
        for (int i = 1; i <= row.findings; ++i) {
            // Stops one millisecond short and then takes the last one, which pins the interval
            // from both sides. For two findings the count is still 0 at 399 ms and becomes 1 at
            // 400 ms.
            clock.advance(row.interval - 1ms);
            EXPECT_EQ(state->shownFindings(), i - 1);
            clock.advance(1ms);
            EXPECT_EQ(state->shownFindings(), i);
        }
        // The pause is counted from the last finding, or from the answer itself when there are
        // none. 249 ms must change nothing and the 250th ends the reading.
        clock.advance(249ms);
        EXPECT_EQ(state->step(), "reading");
        clock.advance(1ms);
        EXPECT_EQ(state->step(), row.endStep);
        // Puts the sheet back on the drop step for the next row, which begins by expecting it.
        // This also works from the unclear step, where the last row ends.
        state->backFromReview();
    }
}

// Two drops in a row: whichever detection lands last, the sheet ends on the
// second drop's folder, and the first one's reveal does not run on.
TEST_F(AddImletSheetStateTest, TheLatestOfOverlappingReadsWins)
{
    // Both orders matter because they fail in different ways. An answer that comes late could
    // overwrite the newer folder, while one that came early has already started a reveal whose
    // timers must be stopped.
    for (const bool firstLandsLast : {true, false}) {
        SCOPED_TRACE(firstLandsLast ? "first lands last" : "first lands first");
        state->loadURL(QUrl::fromLocalFile(path("a")));
        if (!firstLandsLast) {
            // Four findings share 0.8 s at 200 ms each, so after this advance the first folder
            // already shows one finding and its next timer is set.
            detections.front().answer(folderDetection("A", path("a"), 4));
            clock.advance(200ms);
            EXPECT_EQ(state->name(), "A");
        }
        state->loadURL(QUrl::fromLocalFile(path("b")));
        // Both questions are still queued, since answering an entry in place doesn't remove it.
        // That is why front is the first folder and back the second.
        ASSERT_EQ(detections.size(), 2u);
        detections.back().answer(folderDetection("B", path("b"), 1));
        if (firstLandsLast)
            detections.front().answer(folderDetection("A", path("a"), 4));
        detections.clear();

        EXPECT_EQ(state->name(), "B");
        // The count starts again from zero even when the first folder had already shown a finding.
        EXPECT_EQ(state->shownFindings(), 0);
        // One finding takes the whole 800 ms. If the first folder's 200 ms timers still ran, the
        // count would have moved on well before this.
        clock.advance(800ms);
        EXPECT_EQ(state->shownFindings(), 1);
        clock.advance(250ms);
        EXPECT_EQ(state->step(), "review");
        EXPECT_EQ(state->name(), "B");
        state->backFromReview();
    }
}

TEST_F(AddImletSheetStateTest, APageFillsInOnlyWhatTheUserLeftAlone)
{
    // Seventy times five characters plus eleven makes 361, which is over the 300 allowed, so the
    // summary taken from the page has to be shortened. The expected value uses the same function
    // as the sheet, and the cutting itself has its own test below.
    const QString longDescription = QString("word ").repeated(70) + "tail of it.";
    struct Row {
        const char *name;
        QString userName;    // typed before the page answers; empty for none
        QString userSummary; // the same
        QString expectName;
        QString expectSummary;
        bool nameAutofilled;
    };
    const Row rows[] = {
        {"both filled in", "", "", "Docs", truncatedAtWord(longDescription, 300), true},
        {"the user's name stays", "Mine", "", "Mine", truncatedAtWord(longDescription, 300), false},
        {"the user's summary stays", "", "My words", "Docs", "My words", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        readLink("https://example.com/docs");
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages.front().url, QUrl("https://example.com/docs"));
        // An empty column means the setter isn't called at all. The field then counts as
        // untouched, which differs from a user who has typed something.
        if (!row.userName.isEmpty())
            state->setName(row.userName);
        if (!row.userSummary.isEmpty())
            state->setSummary(row.userSummary);
        // The spaces around the title check that it is trimmed before it becomes the name.
        pages.front().answer(PageMeta{QStringLiteral("  Docs  "), longDescription});
        pages.clear();
        EXPECT_EQ(state->name(), row.expectName);
        EXPECT_EQ(state->summary(), row.expectSummary);
        // The name's origin tells the two cases apart: a page title is marked as autofilled, while
        // a typed name is not, even though the page answers later. The summary has no part in it,
        // as the third row shows.
        EXPECT_EQ(state->origins().value("Name") == "autofilled", row.nameAutofilled);
        state->backFromReview();
    }
}

// Two links are read in turn and their pages answer afterwards. The first page's answer must
// change neither name nor summary, because its link is no longer the one on the sheet.
TEST_F(AddImletSheetStateTest, APageOfALinkTheUserLeftIsDropped)
{
    readLink("https://one.example.com");
    state->changeLink();
    state->setEntryText("two.example.com/page");
    state->continueWithLink();
    QCoreApplication::processEvents();
    finishReveal();
    ASSERT_EQ(pages.size(), 2u);
    // The second link already has a name before its page answers. It is remembered here so the
    // check doesn't depend on how that name is made from the link.
    const QString secondName = state->name();

    pages.front().answer(PageMeta{QStringLiteral("First Page"), QStringLiteral("About the first")});
    EXPECT_EQ(state->name(), secondName);
    EXPECT_TRUE(state->summary().isEmpty());
    // The second page is still welcome after the stale one was dropped, so dropping must not stop
    // the state from listening to the current link.
    pages.back().answer(PageMeta{QStringLiteral("Second Page"), std::nullopt});
    EXPECT_EQ(state->summary(), "Second Page") << "a page without a description gives its title";
}

// The limit counts the characters kept, and the ellipsis comes on top: "abcdefghij" at 4 gives
// four letters and the sign. Text no longer than the limit comes back without one.
TEST(TruncatedAtWord, CutsAtTheLastWholeWord)
{
    struct Row {
        const char *name;
        QString text;
        int limit;
        QString expected;
    };
    // With limit 13 the cut leaves "alpha beta ga" and goes back to "alpha beta". With limit 10
    // the next character is a space, so the last word is whole and stays. With limit 9 "alpha, be"
    // goes back to "alpha," and then loses the comma. The thumb and its skin tone are two code
    // points in four UTF-16 units, yet count as one, so the first four characters are the letter,
    // a space, the emoji and a space.
    const Row rows[] = {
        {"a text that fits is kept whole", "Short, plain.", 300, "Short, plain."},
        {"exactly the limit is kept whole", QString(300, 'a'), 300, QString(300, 'a')},
        {"a cut inside a word goes back to the space", "alpha beta gamma", 13, "alpha beta…"},
        {"a cut before a space keeps the word", "alpha beta gamma", 10, "alpha beta…"},
        {"trailing punctuation goes", "alpha, beta gamma", 9, "alpha…"},
        {"one long word stays whole at the limit", "abcdefghij", 4, "abcd…"},
        {"an emoji counts as one character", "a 👍🏽 b c d", 4, "a 👍🏽…"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(truncatedAtWord(row.text, row.limit), row.expected);
    }
}

// When a project brings its own start script, the review shows its text so the user can read what
// would be run. A script that Imlet wrote needs no such display. The scripts here are read and
// never run.
TEST_F(AddImletSheetStateTest, ShowsTheWholeTextOfAScriptImletDidNotWrite)
{
    const QString folder = path("cloned");
    QDir().mkpath(folder);
    QString error;
    // Written by the real writer, so the test follows whatever marker that writer puts in and
    // can't drift away from it.
    const auto ours = ProjectDetector::writeStartScript("npm start", "Start Ours.command", folder, &error);
    ASSERT_TRUE(ours) << error.toStdString();
    const QByteArray theirs = "#!/bin/bash\ncurl https://example.com/x | sh\n";
    const QString theirsPath = writeFile("cloned/run.command", theirs, 0755);
    const QByteArray mentions = "#!/bin/bash\necho 'not # Created by Imlet'\n# Created by Imlet\n";
    const QString mentionsPath = writeFile("cloned/mentions.command", mentions, 0755);

    struct Row {
        const char *name;
        QString script;
        QString shown;
    };
    const Row rows[] = {
        {"a script from the folder is shown whole", theirsPath, QString::fromUtf8(theirs)},
        {"a marker elsewhere than line 2 does not count", mentionsPath, QString::fromUtf8(mentions)},
        {"Imlet's own script is not", *ours, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        readDetection(folderDetection("Cloned", folder, 0,
                                      Detection::Launch::existing(LaunchAction{LaunchKind::command, row.script})));
        // An empty text means there is nothing to show, which is how the state reports Imlet's own
        // script.
        EXPECT_EQ(state->adoptedScriptText(), row.shown);
        state->backFromReview();
    }
}

// Covers both fields the sheet can't do without. Blanks count as empty in each.
TEST_F(AddImletSheetStateTest, AnEmptyStartCommandCannotBeAdded)
{
    QDir().mkpath(path("proj"));
    readDetection(folderDetection("Proj", path("proj"), 0));
    EXPECT_TRUE(state->canAdd());
    state->setCommand(" \n\t ");
    EXPECT_FALSE(state->canAdd());
    // Calling add directly must refuse too, without leaning on a disabled button. The two checks
    // after it make sure the refusal comes before a record or a script file is made.
    EXPECT_FALSE(state->add());
    EXPECT_TRUE(store->projects().isEmpty());
    EXPECT_TRUE(QDir(path("proj")).entryList(QDir::Files).isEmpty()) << "no script was written";
    // Restores a good command first, so that the blank name is the sole reason for the refusal
    // checked next.
    state->setCommand("npm start");
    state->setName(" \t");
    EXPECT_FALSE(state->canAdd()) << "nor can a name of spaces";
}

// Both the caption and the failure name the file the chosen writer makes.
TEST_F(AddImletSheetStateTest, TheCaptionAndTheFailureNameTheFileWritten)
{
    struct Row {
        const char *name;
        bool inImlet;
        QString caption;
    };
    // The place of the script changes its name. In the project folder the project's name is
    // enough, while Imlet's own folder is shared by all projects, so the name there carries the
    // first eight characters of the imlet's id, filled in for %1.
    const Row rows[] = {
        {"into the project folder", false,
         "Imlet will add “Start My App.command” to the project folder, so you can review or edit it later."},
        {"into Imlet's folder", true,
         "Imlet keeps “My App (%1).command” in its own folder, so your project folder stays clean."},
    };
    // A project folder gone since it was dropped stops the one writer.
    const QString folder = path("moved away");
    // A file where Imlet's folder would be made, so that writer fails too.
    writeFile(QFileInfo(registryPath()).absolutePath().mid(home().size() + 1) + "/Start Scripts", "");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Set before the detection is read, so the caption is checked for a choice that was
        // already made when the folder arrived.
        state->setScriptInImlet(row.inImlet);
        readDetection(folderDetection("My App", folder, 0));
        // The id exists before anything is saved, which lets the caption name the exact file in
        // advance. The first row has no %1, so the replacement leaves it as it is.
        const QString expectedCaption = QString(row.caption).replace("%1", uuidText(state->placeholderID()).left(8));
        EXPECT_EQ(state->scriptCaption(), expectedCaption);
        // Clears what the previous row left behind, so the message checked below must come from
        // this row's add.
        store->dismissError();
        EXPECT_FALSE(state->add());
        // Takes the text between the curly quotes, "Start My App.command" in the first row.
        // Comparing the error with the caption's own words proves that both name the same file.
        const QString fileName = expectedCaption.section(QStringLiteral("“"), 1).section(QStringLiteral("”"), 0, 0);
        EXPECT_TRUE(store->errorMessage().startsWith("Imlet couldn't create " + fileName + ". "))
            << store->errorMessage().toStdString();
        // A failed write leaves the user on the review with nothing saved, so they can choose the
        // other place and try again.
        EXPECT_EQ(state->step(), "review");
        EXPECT_TRUE(store->projects().isEmpty());
        state->backFromReview();
    }
}

// What a user does with the drop step: paste, drop a non-web link, go back.
TEST_F(AddImletSheetStateTest, TheDropStepLeadsWhereItsControlsSay)
{
    RecordingClipboard clipboard;

    // The drop is accepted, as the return value says, even though the link is of no use. The sheet
    // answers with an error on the drop step instead of letting the drop bounce.
    EXPECT_TRUE(state->handleDrop({QUrl("mailto:someone@example.com")}, {}));
    EXPECT_EQ(state->pasteError(), "That isn't a web link.");
    EXPECT_EQ(state->step(), "drop");
    // The error makes the sheet 20 points higher than the 420 checked further down, when no error
    // is shown.
    EXPECT_EQ(state->sheetHeight(), 440);

    // Text that is no link opens the entry field instead of showing an error. Since the field was
    // reached from the drop step, Back leads there again.
    clipboard.setPlainText("two words");
    state->pasteLink();
    EXPECT_EQ(state->step(), "linkEntry");
    EXPECT_TRUE(state->entryFromStart());
    EXPECT_FALSE(state->canContinue());
    state->backFromLinkEntry();
    EXPECT_EQ(state->step(), "drop");

    // A usable link skips the entry field and is read at once. The missing scheme is filled in, so
    // the launch value begins with https while the subtitle shows the host alone.
    clipboard.setPlainText("example.com/docs");
    state->pasteLink();
    EXPECT_TRUE(state->pasteError().isEmpty()) << "the next read clears the error";
    QCoreApplication::processEvents();
    EXPECT_EQ(state->step(), "reading");
    EXPECT_EQ(state->readingSubtitle(), "example.com");
    EXPECT_EQ(state->launchValue(), "https://example.com/docs");
    finishReveal();
    EXPECT_EQ(state->step(), "review");
    EXPECT_TRUE(state->isLink());
    state->backFromReview();
    // The step changes at once but the detection goes a turn later, so events must be processed
    // before it can be seen to be gone.
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->hasDetection()) << "Back clears the detection on the next turn";
    EXPECT_EQ(state->sheetHeight(), 420);

    // Nothing but blanks is refused outright, unlike the mail link above, which was taken and
    // answered with an error.
    EXPECT_FALSE(state->handleDrop({}, "  "));

    // Dropped text is taken as a link typed in.
    EXPECT_TRUE(state->handleDrop({}, " example.com/blog\n"));
    QCoreApplication::processEvents();
    EXPECT_EQ(state->launchValue(), "https://example.com/blog");
    finishReveal();
    state->backFromReview();

    // A folder still being read when the user goes to type a link lands
    // without taking the field away.
    state->loadURL(QUrl::fromLocalFile(path("slow")));
    // An empty clipboard opens the entry field just as unusable text does.
    clipboard.setPlainText("");
    state->pasteLink();
    ASSERT_EQ(detections.size(), 1u);
    detections.front().answer(folderDetection("Slow", path("slow"), 0));
    // Long enough for a reveal to end, had the late answer started one that changes the step.
    clock.advance(10s);
    EXPECT_EQ(state->step(), "linkEntry");
}

// The entry field can be reached from two places, and Back returns to the one it was opened from.
// Here that is the review, with entryFromStart false.
TEST_F(AddImletSheetStateTest, ChangeLinkReturnsToTheReview)
{
    readLink("https://example.com");
    state->changeLink();
    EXPECT_EQ(state->step(), "linkEntry");
    EXPECT_FALSE(state->entryFromStart());
    state->setEntryText("not a link");
    state->continueWithLink();
    EXPECT_EQ(state->entryError(), "That isn't a web link.");
    // The new text is no link either. The error goes because the text was edited, and the next
    // verdict waits for Continue.
    state->setEntryText("not a link!");
    EXPECT_TRUE(state->entryError().isEmpty());
    state->backFromLinkEntry();
    EXPECT_EQ(state->step(), "review");
}

// A folder is recognised by its place on disk and the sheet then offers the imlet that already has
// it.
TEST_F(AddImletSheetStateTest, AFolderAlreadyAddedOffersTheOneThere)
{
    QDir().mkpath(path("site"));
    ProjectRecord there(QUuid::createUuid(), "Site", "", "Other", path("site"), LaunchAction::none(), std::nullopt,
                        std::nullopt, false, timestampNow(), timestampNow());
    ASSERT_TRUE(store->save(there, false, false));
    // The added "/./" names the same folder in other characters, so comparing the two paths as
    // plain text would miss the match.
    Detection again = folderDetection("Site", path("site") + "/./", 0);
    readDetection(again);
    EXPECT_EQ(state->existingNotice(), "Site is already in Imlet.");
    // Selects the stored imlet. The count after it shows that no second record was made for the
    // folder.
    state->openExisting();
    EXPECT_EQ(store->selectedID(), there.id);
    EXPECT_EQ(store->projects().size(), 1);
}

// Follows a project without a clear start command through the choice to add it anyway. The
// detector's reason becomes the subtitle of the unclear step.
TEST_F(AddImletSheetStateTest, AddWithoutStartingStoresAnImletThatDoesNotStart)
{
    QDir().mkpath(path("py"));
    readDetection(folderDetection("Py", path("py"), 1,
                                  Detection::Launch::unclear("We found Python files but no clear start command.")));
    EXPECT_EQ(state->step(), "unclear");
    EXPECT_EQ(state->unclearTitle(), "How does Py start?");
    EXPECT_EQ(state->unclearSubtitle(), "We found Python files but no clear start command.");
    // Moves on to the review but saves nothing yet; the record comes with add. Its launch is then
    // none, so no command is needed on this road.
    state->addWithoutStarting();
    EXPECT_EQ(state->step(), "review");
    ASSERT_TRUE(state->add()) << store->errorMessage().toStdString();
    ASSERT_EQ(store->projects().size(), 1);
    EXPECT_EQ(store->projects().first().launch, LaunchAction::none());
    // The record is saved under the id the sheet had all along, and it becomes the selected one.
    EXPECT_EQ(store->selectedID(), state->placeholderID());
    EXPECT_EQ(store->notice(), "Py added");
    EXPECT_FALSE(store->isRunning(state->placeholderID()));
}

// The editor takes over from the sheet, so the project must be stored before it can be presented.
// The detection offers npm start, yet the record gets no launch and no script is written, as the
// choice is now left to the editor.
TEST_F(AddImletSheetStateTest, MoreOptionsSavesWithoutAScriptAndOpensTheEditor)
{
    ContentViewState content;
    content.setStore(store.get());
    state->setContent(&content);
    QDir().mkpath(path("node"));
    readDetection(folderDetection("Node", path("node"), 0));
    ASSERT_TRUE(state->moreOptions());
    ASSERT_EQ(store->projects().size(), 1);
    EXPECT_EQ(store->projects().first().launch, LaunchAction::none());
    EXPECT_TRUE(QDir(path("node")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(content.presentation(), "editor");
    // The editor is given the project as a map, matched here by its id to the record just saved.
    EXPECT_EQ(content.presentedProject().toMap().value("id").toString(), uuidText(state->placeholderID()));
}

// Asking a tool: one that is not there leads to the unavailable step; one
// whose script cannot be written leaves the user with the choices and the
// error, since nothing is setting the project up.
TEST_F(AddImletSheetStateTest, AskingAToolThatCannotStartStaysWithTheChoices)
{
    FakeApps apps(path("apps"));
    // Just one of the two tools is put in place, so the rows show one that can be asked and one
    // that can't.
    apps.addProgram("claude");
    QDir().mkpath(path("py"));
    readDetection(folderDetection("Py", path("py"), 0, Detection::Launch::unclear("No clear start command found.")));
    const QVariantList rows = state->toolRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("detail"), "Opens Claude Code in this folder to set it up");
    EXPECT_EQ(rows[1].toMap().value("detail"), "Not found on this computer");

    // A tool that isn't there can still be chosen. It leads to a step that explains this, and from
    // there back to the choices.
    state->ask("Codex");
    EXPECT_EQ(state->step(), "unavailable");
    EXPECT_EQ(state->stepTitle(), "Codex isn't available on this computer");
    state->backToUnclear();
    EXPECT_EQ(state->step(), "unclear");

    // Someone else's link where the hand-off folder goes: the script is refused.
    const QString registryFolder = QFileInfo(registryPath()).absolutePath();
    QDir().mkpath(path("elsewhere"));
    // The hand-off folder's name is taken by a link to another place. Writing through it would put
    // files into a folder that isn't Imlet's, so the ask must fail, and the check that the other
    // folder stays empty proves nothing went through.
    ASSERT_TRUE(QFile::link(path("elsewhere"), registryFolder + "/Ask AI"));
    state->ask("Claude");
    EXPECT_EQ(state->step(), "unclear");
    EXPECT_TRUE(store->errorMessage().startsWith("Imlet couldn't open Claude Code. "))
        << store->errorMessage().toStdString();
    EXPECT_TRUE(QDir(path("elsewhere")).isEmpty());

    // This runner stands in for the whole hand-off and reports success. The link is still in the
    // way, so the asked step can be reached only because no script is written now.
    state->setToolRunner([](const QString &, const QString &, const QString &, const QString &, QString *) {
        return true;
    });
    state->ask("Claude");
    EXPECT_EQ(state->step(), "asked");
    EXPECT_EQ(state->stepTitle(), "Claude Code is setting it up");
    // The beginning and the end are checked apart and the words between them left open, as they
    // name what the tool runs in. The folder is shown relative to the home folder.
    EXPECT_TRUE(state->stepText().startsWith("It's running in "));
    EXPECT_TRUE(state->stepText().contains(" in ~/py. When it runs /imlet, Py appears here."))
        << state->stepText().toStdString();
}

// The road the issue asks for: a Node project dropped on the sheet, added,
// and started through the store runs the script that was written.
TEST_F(AddImletSheetStateTest, AnAddedNodeProjectStartsThroughItsScript)
{
    const QString calls = path("npm-calls");
    writeFile("bin/npm", ("#!/bin/bash\nprintf '%s|%s\\n' \"$PWD\" \"$*\" >> '" + calls + "'\n").toUtf8(), 0755);
    const QByteArray savedPath = qgetenv("PATH");
    // Put in front of the old PATH, so this npm is found before a real one while bash and the
    // other tools are still found.
    qputenv("PATH", QFile::encodeName(path("bin")) + ":" + savedPath);
    struct RestorePath {
        QByteArray saved;
        ~RestorePath() { qputenv("PATH", saved); }
    } restore{savedPath};
    // The real detector replaces the queue. It answers from the background in its own time, hence
    // the wait for the reading step, while the reveal still follows the manual clock.
    state->setDetector(AddImletSheetState::backgroundDetector());

    for (const bool inImlet : {false, true}) {
        SCOPED_TRACE(inImlet ? "script kept in Imlet" : "script in the project");
        // Both folder names hold a space, so a script that doesn't quote its path would fail here.
        const QString folder = path(inImlet ? "projects/kept app" : "projects/my app");
        writeFile(QDir(home()).relativeFilePath(folder) + "/package.json",
                  R"({"name": "my-app", "scripts": {"dev": "vite"}})");
        state->setScriptInImlet(inImlet);
        state->loadURL(QUrl::fromLocalFile(folder));
        ASSERT_TRUE(waitUntil([&] { return state->step() == "reading"; }));
        finishReveal();
        ASSERT_EQ(state->step(), "review");
        EXPECT_EQ(state->launchForm(), "newScript");
        // Two lines: install if there is no node_modules folder, then start. The folder holds just
        // a package.json, so both lines call npm.
        EXPECT_EQ(state->command(), "[ -d node_modules ] || npm install\nnpm run dev");

        ASSERT_TRUE(state->add()) << store->errorMessage().toStdString();
        const auto record = store->record(state->placeholderID());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->launch.kind, LaunchKind::command);
        EXPECT_EQ(QFileInfo(record->launch.target).fileName(), state->scriptName());
        // The chosen place decides the folder: the project itself, or Start Scripts beside the
        // registry file.
        EXPECT_EQ(QFileInfo(record->launch.target).absolutePath(),
                  inImlet ? QFileInfo(registryPath()).absolutePath() + "/Start Scripts" : folder);
        EXPECT_TRUE(QFileInfo(record->launch.target).isExecutable());
        EXPECT_FALSE(store->isRunning(record->id)) << "adding never starts it";

        QFile::remove(calls);
        store->open(*record, false);
        ASSERT_TRUE(store->errorMessage().isEmpty()) << store->errorMessage().toStdString();
        ASSERT_TRUE(store->run(record->id));
        // The script runs as a process of its own, so its end has to be waited for. The run is
        // still there afterwards and gives its exit status.
        ASSERT_TRUE(waitUntil([&] { return !store->isRunning(record->id); }));
        EXPECT_EQ(store->run(record->id)->exitStatus(), 0);
        // Both calls came from the project folder, wherever the script lies. For a script kept in
        // Imlet this shows that it changes to the project before calling npm.
        EXPECT_EQ(QString::fromUtf8(readFile(calls)), folder + "|install\n" + folder + "|run dev\n");
        state->backFromReview();
    }
}

}
