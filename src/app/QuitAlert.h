#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The question a quit asks while imlets run, and the one place that puts it
// on screen.
struct QuitAlertText {
    QString message;
    QString informative;
    // In order; the first is the default button. "Cancel" is always last and
    // answers Escape.
    QStringList buttons;
    bool offersRemember = false;

    bool operator==(const QuitAlertText &) const = default;
};

// `names` holds, per running run, the name of its imlet, or nothing when its
// record is gone. Names are shown only when every run has one; the count is
// the runs' own.
QuitAlertText quitAlertText(const QList<std::optional<QString>> &names, bool backgroundOffered);

class QuitAlert
{
public:
    enum class Choice {
        runInBackground,
        stopAndQuit,
        cancel,
    };
    using Answer = std::function<void(Choice choice, bool remember)>;

    virtual ~QuitAlert() = default;
    // Shows the question without blocking and calls `answer` once, on the
    // main thread. Works while every window of Imlet is hidden.
    virtual void ask(const QuitAlertText &text, Answer answer) = 0;
    // Takes the question off the screen without an answer (the session ends
    // while it is up).
    virtual void dismiss() = 0;
};

// The desktop's own message box, with a "Remember my choice" box when the
// question offers it.
class MessageBoxQuitAlert : public QuitAlert
{
public:
    MessageBoxQuitAlert();
    ~MessageBoxQuitAlert() override;
    void ask(const QuitAlertText &text, Answer answer) override;
    void dismiss() override;

private:
    struct Shown;
    std::unique_ptr<Shown> m_shown;
};
