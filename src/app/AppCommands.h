#pragma once

#include <QObject>
#include <QQmlEngine>

// Process-wide state of the main window's key routing. While an imlet's
// sessions list is on screen the window's Enter, Ctrl+Backspace, Delete and
// arrow keys go to that list instead of the imlet list.
class AppCommands : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool sessionsFocused READ sessionsFocused WRITE setSessionsFocused NOTIFY sessionsFocusedChanged)

public:
    static AppCommands &shared();
    // QML gets the same instance as the C++ code.
    static AppCommands *create(QQmlEngine *, QJSEngine *);

    bool sessionsFocused() const { return m_sessionsFocused; }
    void setSessionsFocused(bool focused);

signals:
    void sessionsFocusedChanged();

private:
    AppCommands() = default;
    bool m_sessionsFocused = false;
};
