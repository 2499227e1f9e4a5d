#pragma once

#include "QuitController.h"
#include "WatchTimer.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QEvent;
class QKeyEvent;
class QWindow;

// What a hold shows while it runs: the notice over the front window and
// the application's windows fading away. The state machine only says when;
// the desktop's form lives in HoldToQuitHud, and tests record the calls.
class HoldToQuitVisuals
{
public:
    virtual ~HoldToQuitVisuals() = default;
    // The notice at full strength, centred on `reference` (the window the
    // hold began in), and every visible normal window fading out.
    virtual void begin(QWindow *reference) = 0;
    // The notice gone at once; the windows stay faded.
    virtual void hideNotice() = 0;
    // The faded windows back quickly; the notice stays.
    virtual void fadeBack() = 0;
    // The notice fading out, unless a new hold shows it again meanwhile.
    virtual void dismissNotice() = 0;
    // The faded windows back at once.
    virtual void restoreWindows() = 0;
};

// Ctrl+Q quits only when held: a press shows "Hold Ctrl+Q to Quit" and
// fades the windows; when Ctrl and Q are still down after holdDuration the
// hold arms, and releasing either then completes it, handing the quit to
// QuitController. Releasing earlier cancels it.
//
// Linux tells an application nothing of the keyboard while another has the
// focus, so the keys are followed through Imlet's own events, and an armed
// hold completes when Imlet loses the focus: its releases will never come.
class HoldToQuit : public QObject
{
    Q_OBJECT

public:
    using Outcome = QuitController::HoldOutcome;

    // Both the time the keys must be held and the length of the fade-out.
    static constexpr std::chrono::milliseconds holdDuration{450};
    static constexpr std::chrono::milliseconds fadeBackDuration{180};
    // How long the notice stays after a cancel, and how long it then fades.
    static constexpr std::chrono::milliseconds noticeLinger{1200};
    static constexpr std::chrono::milliseconds noticeFade{250};

    // `outcome` is asked when the hold completes, `onComplete` asks for the
    // quit. Timers come from `timers` so that tests can let time pass.
    HoldToQuit(std::function<Outcome()> outcome, std::function<void()> onComplete, HoldToQuitVisuals &visuals,
               WatchTimerMaker timers, QObject *parent = nullptr);
    ~HoldToQuit() override;

    // Offers a key event (ShortcutOverride, KeyPress or KeyRelease) as it
    // reaches `window`; true when the hold takes it, so nothing else does.
    // A shortcut override is only answered, never acted on.
    bool handle(const QKeyEvent &event, QWindow *window);

    // Imlet lost the keyboard focus: a hold still waiting is cancelled, an
    // armed one completes.
    void focusLost();

    bool isHolding() const { return m_holding; }
    bool isArmed() const { return m_armed; }

    // Ctrl+Q and nothing else; Keypad does not count.
    static bool isHoldKey(const QKeyEvent &event);

private:
    void begin(QWindow *window);
    void arm();
    void complete();
    void cancel();

    std::function<Outcome()> m_outcome;
    std::function<void()> m_onComplete;
    HoldToQuitVisuals &m_visuals;
    std::unique_ptr<WatchTimer> m_fire;
    std::unique_ptr<WatchTimer> m_dismiss;
    bool m_holding = false;
    bool m_armed = false;
};
