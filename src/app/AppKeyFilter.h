#pragma once

#include <QObject>

class QKeyEvent;

// Sees every key of every window before the window does, as the one filter
// of the application, so the keys that act on the whole application are
// decided in one place and in one order. Today it knows one: Ctrl+W in the
// main window hides the application instead of closing the window.
class AppKeyFilter : public QObject
{
    Q_OBJECT

public:
    explicit AppKeyFilter(QObject *parent = nullptr);

    // Installs the filter on the application.
    void install();

    // Whether a key press asks to hide the application.
    static bool isHideKey(const QKeyEvent &event);

signals:
    void hideRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
