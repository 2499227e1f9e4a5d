#include "HoldToQuit.h"

#include "AppKeyFilter.h"

#include "support/ManualClock.h"
#include "support/WaitFor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

// Records what the hold shows, and the quit it asks for, in one order.
class RecordingVisuals : public HoldToQuitVisuals
{
public:
    explicit RecordingVisuals(QStringList &log)
        : m_log(log)
    {
    }
    void begin(QWindow *) override { m_log << "begin"; }
    void hideNotice() override { m_log << "hideNotice"; }
    void fadeBack() override { m_log << "fadeBack"; }
    void dismissNotice() override { m_log << "dismiss"; }
    void restoreWindows() override { m_log << "restore"; }

private:
    QStringList &m_log;
};

// A window that notes every key that gets past the application's filter.
class KeyWindow : public QWindow
{
public:
    QStringList received;

protected:
    void keyPressEvent(QKeyEvent *event) override { received << QStringLiteral("press %1").arg(event->key()); }
    void keyReleaseEvent(QKeyEvent *event) override { received << QStringLiteral("release %1").arg(event->key()); }
};

enum class Kind { press, release, wait, blur };

struct Step {
    Kind kind;
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool repeat = false;
    std::chrono::milliseconds time{0};
};

Step ctrlQDown(bool repeat = false) { return {Kind::press, Qt::Key_Q, Qt::ControlModifier, repeat}; }
Step ctrlQUp(bool repeat = false) { return {Kind::release, Qt::Key_Q, Qt::ControlModifier, repeat}; }
// X11 gives the release of Ctrl with Ctrl still among the modifiers.
Step ctrlUp() { return {Kind::release, Qt::Key_Control, Qt::ControlModifier}; }
Step wait(std::chrono::milliseconds time) { return {Kind::wait, 0, Qt::NoModifier, false, time}; }
Step blur() { return {Kind::blur}; }

class HoldToQuitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hold = std::make_unique<HoldToQuit>([this] { return outcome; }, [this] { log << "quit"; }, visuals,
                                            clock.timers());
        filter = std::make_unique<AppKeyFilter>(hold.get(), AppKeyFilter::Hooks{});
        filter->install();
        showWindow();
    }

    void showWindow()
    {
        window.resize(200, 100);
        window.show();
        window.requestActivate();
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == &window; }));
    }

    // Offers the key as Qt does: to the shortcuts first, then to the window.
    // True when neither the shortcuts nor the window got it.
    bool send(const Step &step)
    {
        const QEvent::Type type = step.kind == Kind::press ? QEvent::KeyPress : QEvent::KeyRelease;
        bool overridden = false;
        if (type == QEvent::KeyPress) {
            QKeyEvent offer(QEvent::ShortcutOverride, step.key, step.modifiers, QString(), step.repeat);
            offer.ignore();
            QCoreApplication::sendEvent(&window, &offer);
            overridden = offer.isAccepted();
        }
        const qsizetype before = window.received.size();
        QKeyEvent key(type, step.key, step.modifiers, QString(), step.repeat);
        QCoreApplication::sendEvent(&window, &key);
        const bool swallowed = window.received.size() == before;
        // A key the hold swallows must also be kept from the shortcuts, or
        // the Quit action would fire on it.
        if (type == QEvent::KeyPress)
            EXPECT_EQ(overridden, swallowed);
        return swallowed;
    }

    void run(const std::vector<Step> &steps)
    {
        for (const Step &step : steps) {
            switch (step.kind) {
            case Kind::press:
            case Kind::release:
                log << (send(step) ? "taken" : "passed");
                break;
            case Kind::wait:
                clock.advance(step.time);
                break;
            case Kind::blur:
                // What Qt tells when another application takes the keyboard;
                // the offscreen platform has no other application to do it.
                emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
                emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
                break;
            }
        }
    }

    QStringList log;
    HoldToQuit::Outcome outcome = HoldToQuit::Outcome::quit;
    ManualClock clock;
    RecordingVisuals visuals{log};
    std::unique_ptr<HoldToQuit> hold;
    std::unique_ptr<AppKeyFilter> filter;
    KeyWindow window;
};

TEST_F(HoldToQuitTest, KeySequences)
{
    struct Row {
        const char *what;
        HoldToQuit::Outcome outcome;
        std::vector<Step> steps;
        QStringList expected;
    };
    const Row rows[] = {
        {"a tap cancels, the notice stays 1.2 s and nothing quits",
         HoldToQuit::Outcome::quit,
         {ctrlQDown(), wait(100ms), ctrlQUp(), wait(1199ms)},
         {"begin", "taken", "fadeBack", "taken"}},
        {"the notice goes once the tap has lingered",
         HoldToQuit::Outcome::quit,
         {ctrlQDown(), wait(100ms), ctrlQUp(), wait(1200ms)},
         {"begin", "taken", "fadeBack", "taken", "dismiss"}},
        {"one short of the hold still cancels",
         HoldToQuit::Outcome::quit,
         {ctrlQDown(), wait(449ms), ctrlQUp()},
         {"begin", "taken", "fadeBack", "taken"}},
        {"a hold arms at 0.45 s and quits on the release of Q",
         HoldToQuit::Outcome::quit,
         {ctrlQDown(), wait(450ms), wait(2s), ctrlQUp()},
         {"begin", "taken", "hideNotice", "quit", "restore", "taken"}},
        {"an armed hold completes on the release of Ctrl",
         HoldToQuit::Outcome::background,
         {ctrlQDown(), wait(500ms), ctrlUp(), ctrlQUp()},
         {"begin", "taken", "hideNotice", "quit", "restore", "passed", "passed"}},
        {"the windows are back before the quit question",
         HoldToQuit::Outcome::ask,
         {ctrlQDown(), wait(500ms), ctrlQUp()},
         {"begin", "taken", "hideNotice", "restore", "quit", "taken"}},
        {"Ctrl let go early cancels",
         HoldToQuit::Outcome::quit,
         {ctrlQDown(), wait(200ms), ctrlUp(), wait(300ms), ctrlQUp()},
         {"begin", "taken", "fadeBack", "passed", "passed"}},
        {"auto-repeat neither restarts nor cancels the hold",
         HoldToQuit::Outcome::quit,
         {ctrlQDown(), wait(30ms), ctrlQUp(true), ctrlQDown(true), wait(30ms), ctrlQUp(true), ctrlQDown(true),
          wait(390ms), ctrlQUp()},
         {"begin", "taken", "taken", "taken", "taken", "taken", "hideNotice", "quit", "restore", "taken"}},
        {"another key with Ctrl in between leaves the hold",
         HoldToQuit::Outcome::quit,
         {ctrlQDown(), {Kind::press, Qt::Key_A, Qt::ControlModifier}, {Kind::release, Qt::Key_A, Qt::ControlModifier},
          wait(450ms), ctrlQUp()},
         {"begin", "taken", "passed", "passed", "hideNotice", "quit", "restore", "taken"}},
        {"a key without Ctrl tells that Ctrl was let go",
         HoldToQuit::Outcome::quit,
         {ctrlQDown(), wait(100ms), {Kind::press, Qt::Key_A, Qt::NoModifier}, wait(450ms)},
         {"begin", "taken", "fadeBack", "passed"}},
        {"focus lost while holding cancels",
         HoldToQuit::Outcome::quit,
         {ctrlQDown(), wait(100ms), blur(), wait(450ms)},
         {"begin", "taken", "fadeBack"}},
        {"focus lost while armed completes, since no release will come",
         HoldToQuit::Outcome::quit,
         {ctrlQDown(), wait(450ms), blur(), ctrlQUp()},
         {"begin", "taken", "hideNotice", "quit", "restore", "passed"}},
        {"a second tap while the notice lingers keeps it",
         HoldToQuit::Outcome::quit,
         {ctrlQDown(), ctrlQUp(), wait(600ms), ctrlQDown(), wait(700ms), ctrlQUp()},
         {"begin", "taken", "fadeBack", "taken", "begin", "taken", "hideNotice", "quit", "restore", "taken"}},
        {"Ctrl+Shift+Q and Ctrl+Alt+Q are not the hold",
         HoldToQuit::Outcome::quit,
         {{Kind::press, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier},
          {Kind::press, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier}, wait(500ms)},
         {"passed", "passed"}},
        {"Q alone is typing",
         HoldToQuit::Outcome::quit,
         {{Kind::press, Qt::Key_Q, Qt::NoModifier}, {Kind::release, Qt::Key_Q, Qt::NoModifier}},
         {"passed", "passed"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        log.clear();
        outcome = row.outcome;
        run(row.steps);
        EXPECT_EQ(log.join(", ").toStdString(), row.expected.join(", ").toStdString());
        // Each row starts from rest.
        clock.advance(5s);
        ASSERT_FALSE(hold->isHolding());
        ASSERT_FALSE(hold->isArmed());
    }
}

// While a modal window is up, the quit question among them, Ctrl+Q takes
// its usual course.
TEST_F(HoldToQuitTest, ModalWindowLetsCtrlQThrough)
{
    QWindow modal;
    modal.setModality(Qt::ApplicationModal);
    modal.resize(100, 50);
    modal.show();
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::modalWindow() != nullptr; }));
    run({ctrlQDown(), wait(500ms), ctrlQUp()});
    EXPECT_EQ(log.join(", ").toStdString(), "passed, passed");
}

} // namespace
