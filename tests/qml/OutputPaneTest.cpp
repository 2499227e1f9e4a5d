#include "AnsiRenderer.h"
#include "CommandBus.h"
#include "Defaults.h"
#include "ManagedRun.h"
#include "OutputDocumentBinding.h"
#include "QmlValues.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "Theme.h"

#include "support/FreePort.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/RecordingBeeper.h"
#include "support/RecordingOpener.h"
#include "support/WaitFor.h"

#include <QQuickItem>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Colours, a warning, a progress bar drawn over itself with carriage returns,
// an error, and then a question the user answers in the reply field.
const QByteArray kTalkativeScript = "printf '\\033[32mready\\033[0m to serve\\n'\n"
                                    "printf '\\033[1;33mwarning:\\033[0m cache is cold\\n'\n"
                                    "printf 'step one\\nstep two\\n'\n"
                                    "for p in 10 40 70 100; do printf '\\rprogress %s%%' \"$p\"; sleep 0.05; done\n"
                                    "printf '\\n'\n"
                                    "printf '\\033[31mError: could not reach the database\\033[0m\\n'\n"
                                    "printf 'Name? '\n"
                                    "IFS= read -r line\n"
                                    "echo \"you said: $line\"\n"
                                    "exec sleep 60\n";

// Returns nothing so that it can use ASSERT; a failed one ends this helper, not the test that
// called it.
void click(QQuickWindow &window, QQuickItem *item)
{
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->isVisible());
    // Drawing the window brings the layout up to date, so that the centre is worked out from the
    // item's current place.
    window.grabWindow();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

void type(QQuickWindow &window, const QString &text)
{
    // Each character becomes one key click for the item that has the focus. toLatin1() limits this
    // to Latin-1 text.
    for (const QChar c : text)
        QTest::keyClick(&window, c.toLatin1());
}

// The colour the document draws the first character of `text` in.
QColor colourOf(QTextDocument *document, const QString &text)
{
    const int at = int(document->toPlainText().indexOf(text));
    // Text that has not arrived yet gives an invalid colour, which differs from the expected ones,
    // so a poll simply goes on.
    if (at < 0)
        return QColor();
    QTextCursor cursor(document);
    // A cursor reports the format of the character before it. For text at position 0 the cursor
    // has to stand at 1.
    cursor.setPosition(at + 1);
    return cursor.charFormat().foreground().color();
}

// Holds one host and one talkative imlet per test; pane, binding and document are set only by a
// test that shows the pane.
class OutputPaneTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        // Without animations, a test can check many changes right after a click instead of waiting
        // for them.
        Theme::shared().setReduceMotion(true);
        // The mode is a saved setting, so it is removed to let the pane start in its default, the
        // clean one.
        Defaults::shared().remove(QStringLiteral("outputMode"));
        host = std::make_unique<ItemHost>(QSize(880, 460));
        record = bashImlet(QStringLiteral("talk"), kTalkativeScript);
        storeWith({record});
    }
    void TearDown() override
    {
        // Destroys the pane before the base class takes down the store it shows, and before the
        // messages are counted, so warnings from its destruction count too.
        host.reset();
        Theme::shared().setDark(false);
        Theme::shared().setReduceMotion(false);
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        ListenerSandbox::TearDown();
    }

    // value(0) of an empty list is a null pointer, so a missing item gives null and not a failure
    // here.
    QQuickItem *item(const char *name) const { return itemsNamed(pane, QString::fromLatin1(name)).value(0); }
    // The marker tells a missing item from one whose text is empty.
    QString textOf(const char *name) const { return item(name) ? item(name)->property("text").toString() : "<none>"; }
    // Needs the document that startFromThePane finds; before that the pointer is null.
    QString shown() const { return document->toPlainText(); }

    // The pane before the imlet runs; its Start starts it, and the run is
    // handed to the pane as the page does.
    void startFromThePane()
    {
        // No run is passed, so the placeholder has to show and the log has to stay hidden.
        pane = host->add(QStringLiteral("app/OutputPane.qml"),
                         {{"store", QVariant::fromValue(store.get())}, {"project", QmlValues::record(record)}});
        ASSERT_TRUE(pane) << host->errors().join('\n').toStdString();
        pane->setSize(host->window().size() - QSize(24, 24));
        pane->setPosition(QPointF(12, 12));
        ASSERT_TRUE(item("outputPlaceholder")->isVisible());
        ASSERT_FALSE(item("outputLog")->isVisible());

        click(host->window(), item("placeholderStart"));
        // The store has no run for the imlet until the click has taken effect, and the pane is to
        // be given a real one.
        ASSERT_TRUE(waitUntil([&] { return store->run(record.id); }));
        pane->setProperty("run", QVariant::fromValue(store->run(record.id)));
        ASSERT_TRUE(item("outputLog")->isVisible());
        ASSERT_FALSE(item("outputPlaceholder")->isVisible());

        binding = pane->findChild<OutputDocumentBinding *>(QStringLiteral("outputBinding"));
        ASSERT_TRUE(binding);
        document = item("outputText")->property("textDocument").value<QQuickTextDocument *>()->textDocument();
        // The question is the last thing the script prints before it waits for input, so once it
        // is there the whole output has arrived.
        ASSERT_TRUE(waitUntil([&] { return shown().contains("Name? "); })) << shown().toStdString();
    }

    MessageCatcher catcher;
    RecordingOpener opener;
    std::unique_ptr<ItemHost> host;
    ProjectRecord record;
    // Borrowed pointers to objects that live in the host's window; they are invalid once the host
    // is reset.
    QQuickItem *pane = nullptr;
    OutputDocumentBinding *binding = nullptr;
    QTextDocument *document = nullptr;
};

TEST_F(OutputPaneTest, ShowsALiveRunCleanAndFullAndTakesReplies)
{
    // A fatal failure inside the helper only leaves the helper. This macro makes it end the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(startFromThePane());
    EXPECT_FALSE(item("waitingText")->isVisible());
    EXPECT_TRUE(item("replyBar")->isVisible());
    EXPECT_FALSE(item("startAgainButton")->isVisible());
    EXPECT_TRUE(textOf("startTime").startsWith("· started "));

    // Clean: the progress bar as its last drawing, lines coloured by what
    // they say.
    EXPECT_EQ(shown().count("progress"), 1) << shown().toStdString();
    // The bar was drawn four times, at 10, 40, 70 and 100, with a carriage return before each; the
    // last drawing replaces the others.
    EXPECT_TRUE(shown().contains("progress 100%"));
    EXPECT_FALSE(shown().contains(QChar(0x1b)));
    EXPECT_EQ(colourOf(document, "Error: could not"), AnsiRenderer::errorLineColor());
    EXPECT_EQ(colourOf(document, "warning:"), AnsiRenderer::warningLineColor());
    // The script prints this word in green, but clean mode drops the script's colours.
    EXPECT_EQ(colourOf(document, "ready"), AnsiRenderer::defaultTextColor());

    // Full: the script's own colours, the sequences themselves not shown.
    click(host->window(), item("modeFull"));
    EXPECT_EQ(Defaults::shared().stringValue(QStringLiteral("outputMode")), "full");
    // The palette follows the order of the ANSI codes: 32 is green at index 2, and 31, used for
    // the error, is red at index 1.
    ASSERT_TRUE(waitUntil([&] { return colourOf(document, "ready") == AnsiRenderer::basePalette()[2]; }));
    EXPECT_EQ(colourOf(document, "Error: could not"), AnsiRenderer::basePalette()[1]);
    // The leading space starts the search after the reset code, so this is the part of the line
    // that the script left uncoloured.
    EXPECT_EQ(colourOf(document, " cache is cold"), AnsiRenderer::defaultTextColor());
    EXPECT_FALSE(shown().contains(QChar(0x1b)));
    EXPECT_TRUE(shown().contains("progress 100%"));

    Theme::shared().setDark(true);
    click(host->window(), item("modeClean"));
    ASSERT_TRUE(waitUntil([&] { return colourOf(document, "ready") == AnsiRenderer::defaultTextColor(); }));

    // The reply goes to the script's terminal, and the field is ready for
    // the next one.
    QQuickItem *field = item("replyField");
    click(host->window(), field);
    type(host->window(), "Ada");
    QTest::keyClick(&host->window(), Qt::Key_Return);
    // The script's echo adds "you said:", so this proves that the reply reached `read` and was not
    // merely shown as typed.
    ASSERT_TRUE(waitUntil([&] { return shown().contains("you said: Ada"); })) << shown().toStdString();
    EXPECT_EQ(field->property("text").toString(), "");
    EXPECT_TRUE(field->hasActiveFocus());

    // Stopped: no reply bar, a way to start again.
    store->stop(record.id);
    ASSERT_TRUE(waitUntil([&] { return !item("replyBar")->isVisible(); }));
    EXPECT_EQ(textOf("stateText"), "Stopped");
    EXPECT_TRUE(item("startAgainButton")->isVisible());
    EXPECT_TRUE(item("stoppedDot")->isVisible());

    click(host->window(), item("logFileButton"));
    ASSERT_EQ(opener.revealed.size(), 1);
    EXPECT_EQ(opener.revealed.first(), store->run(record.id)->logURL().toLocalFile());
}

TEST_F(OutputPaneTest, FindStepsThroughMatchesAndFirstErrorFlashesOrBeeps)
{
    RecordingBeeper beeper;
    ASSERT_NO_FATAL_FAILURE(startFromThePane());
    QQuickWindow &window = host->window();

    click(window, item("findButton"));
    ASSERT_TRUE(item("findBar")->isVisible());
    EXPECT_TRUE(item("findField")->hasActiveFocus());
    // Typed in capitals, it still finds "step one" and "step two", so the search ignores case and
    // counts two matches.
    type(window, "STEP");
    EXPECT_EQ(textOf("matchSummary"), "1 of 2");
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(textOf("matchSummary"), "2 of 2");
    click(window, item("findPrevious"));
    EXPECT_EQ(textOf("matchSummary"), "1 of 2");
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(item("findBar")->isVisible());
    // Closing the bar also drops the matches, so no highlights stay behind in the log.
    EXPECT_EQ(binding->matchCount(), 0);

    // Every view hears the command, wherever it was posted from.
    CommandBus::shared().post(ImletCommand::findInOutput);
    EXPECT_TRUE(item("findBar")->isVisible());
    EXPECT_EQ(item("findField")->property("text").toString(), "");
    QTest::keyClick(&window, Qt::Key_Escape);

    // Watches from before the click, so that the first flash is counted.
    QSignalSpy flashes(binding, &OutputDocumentBinding::flashRequested);
    click(window, item("firstErrorButton"));
    ASSERT_EQ(flashes.size(), 1);
    EXPECT_TRUE(item("errorFlash")->isVisible());
    // The error text begins its line, so its index in the whole text is also the position the
    // binding should report.
    const int line = int(shown().indexOf("Error: could not"));
    EXPECT_EQ(binding->firstErrorPosition(), line);
    EXPECT_EQ(beeper.beeps, 0);

    click(window, item("clearButton"));
    // The script is waiting at its question and prints nothing more, so the cleared log stays
    // empty for the next step.
    ASSERT_TRUE(waitUntil([&] { return item("waitingText")->isVisible() && shown().isEmpty(); }));
    click(window, item("firstErrorButton"));
    // With no error left to jump to the button beeps, and the flash count stays at one.
    EXPECT_EQ(beeper.beeps, 1);
    EXPECT_EQ(flashes.size(), 1);
}

TEST_F(OutputPaneTest, AddressButtonOpensTheLiveAddressUntilTheRunStops)
{
    const int port = freeLoopbackPort();
    const ProjectRecord served = bashImlet(QStringLiteral("site"), kServeOnPort, port);
    // The store is set up again with a second imlet that serves on a port found free just before.
    storeWith({record, served});
    store->open(served, true);
    ASSERT_TRUE(waitUntil([&] { return isLiveOn(served.id, port); }));
    ManagedRun *run = store->run(served.id);
    // Listening on the port and having found the address are separate steps, and the button
    // depends on the second.
    ASSERT_TRUE(waitUntil([&] { return run->detectedURL().has_value(); }));

    pane = host->add(QStringLiteral("app/OutputPane.qml"), {{"store", QVariant::fromValue(store.get())},
                                                             {"project", QmlValues::record(served)},
                                                             {"run", QVariant::fromValue(run)}});
    ASSERT_TRUE(pane) << host->errors().join('\n').toStdString();
    pane->setSize(host->window().size());
    EXPECT_EQ(textOf("stateText"), "Running");
    EXPECT_TRUE(textOf("addressButton").endsWith(QStringLiteral(":%1").arg(port))) << textOf("addressButton").toStdString();
    click(host->window(), item("addressButton"));
    ASSERT_EQ(opener.opened.size(), 1);
    // Compared with the address the run detected, not with one put together from the port.
    EXPECT_EQ(opener.opened.first(), *run->detectedURL());

    store->stop(served.id);
    ASSERT_TRUE(waitUntil([&] { return !run->isRunning(); }));
    EXPECT_FALSE(item("addressButton")->isVisible());
}

TEST_F(OutputPaneTest, PicturesOfBothModesLightAndDark)
{
    // The test has no expectations about the pictures, so without a folder to save them in it
    // would only cost time.
    if (qEnvironmentVariableIsEmpty("IMLET_SCREENSHOT_DIR"))
        GTEST_SKIP() << "pictures only";
    ASSERT_NO_FATAL_FAILURE(startFromThePane());
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        for (const char *mode : {"clean", "full"}) {
            // Against a QLatin1String the characters are compared; two plain char pointers would
            // compare their addresses.
            click(host->window(), item(mode == QLatin1String("full") ? "modeFull" : "modeClean"));
            // Brings the document up to date at once, so the picture shows the mode that was just
            // chosen.
            binding->flush();
            host->saveScreenshot(QStringLiteral("output-pane-%1-%2.png").arg(mode, dark ? "dark" : "light"));
        }
    }
    // The find bar over a few highlighted matches, and the placeholder.
    click(host->window(), item("findButton"));
    // The loop ended with the dark theme, which is why the remaining pictures are named dark.
    type(host->window(), "step");
    host->saveScreenshot(QStringLiteral("output-pane-find-dark.png"));
    QTest::keyClick(&host->window(), Qt::Key_Escape);
    click(host->window(), item("firstErrorButton"));
    host->saveScreenshot(QStringLiteral("output-pane-first-error-dark.png"));
    // An empty value takes the run away again, and the placeholder comes back although the script
    // is still running.
    pane->setProperty("run", QVariant());
    host->saveScreenshot(QStringLiteral("output-pane-placeholder-dark.png"));
}

// A failed run offers to hand the failure to an AI tool; with an earlier
// session of the imlet's tool that can be resumed the control asks which,
// otherwise it has nothing to ask.
TEST_F(OutputPaneTest, TheSendErrorControlOffersToResumeOnlyAResumableSession)
{
    // Makes an imlet that prints a line and exits with 3, so its run counts as failed. An empty id
    // gives a record without any session.
    const auto withSession = [&](const QString &name, const QString &sessionID) {
        ProjectRecord failing = bashImlet(name, "echo boom\nexit 3\n");
        if (!sessionID.isEmpty()) {
            SessionEntry session;
            session.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            session.provider = QStringLiteral("claude");
            session.sessionID = sessionID;
            session.addedAt = session.updatedAt = timestampNow();
            failing.sessions = QList<SessionEntry>{session};
        }
        return failing;
    };
    struct Case {
        const char *what;
        ProjectRecord record;
        bool canResume;
    };
    // The third case does have a session, but its id holds spaces and a semicolon, so having a
    // session is not enough for an offer to resume.
    const Case cases[] = {
        {"a Claude Code session to resume", withSession("resumable", "0b7e7c4e-3f1a-4c55-9a0e-6f0c5d2b8e11"), true},
        {"no session at all", withSession("fresh", QString()), false},
        {"an id no resume command may carry", withSession("odd", "x; rm -rf ~"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store->save(c.record, false, false));
        // The pane is made before the run exists and gets it once the run has failed, in the order
        // a user would see.
        QQuickItem *failedPane = host->add(QStringLiteral("app/OutputPane.qml"),
                                           {{"store", QVariant::fromValue(store.get())},
                                            {"project", QmlValues::record(c.record)},
                                            {"sendErrorTitle", QStringLiteral("Fix with Claude Code")}});
        ASSERT_TRUE(failedPane) << host->errors().join('\n').toStdString();
        failedPane->setSize(host->window().size() - QSize(24, 24));
        store->open(c.record, true);
        ASSERT_TRUE(waitUntil([&] { return store->runState(c.record.id) == RunState::failed; }));
        failedPane->setProperty("run", QVariant::fromValue(store->run(c.record.id)));
        // Searches this pane directly, because item() looks in `pane`, which this test leaves
        // null.
        QQuickItem *control = itemsNamed(failedPane, "sendErrorButton").value(0);
        ASSERT_TRUE(control);
        ASSERT_TRUE(waitUntil([&] { return control->isVisible(); }));
        EXPECT_EQ(control->property("canResume").toBool(), c.canResume);
        if (c.canResume) {
            QObject *menu = control->findChild<QObject *>(QStringLiteral("sendErrorMenu"));
            ASSERT_TRUE(menu);
            // With a session to resume, a click must open the menu that asks which way to go.
            click(host->window(), itemsNamed(control, "sendErrorPlain").value(0));
            EXPECT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
            QMetaObject::invokeMethod(menu, "close");
        }
        // Each case adds a pane of its own to the same window, so the old one must not lie under
        // the next one's clicks.
        delete failedPane;
    }
}

} // namespace
