#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

class ContentViewState;

// What the main window does with the in-app commands that reach it: each
// command becomes a change of the window's state or a call on the store.
// It answers only while it exists, that is while the window's root view
// does; a command posted meanwhile is lost.
//
// Quick open and the sidebar's search answer their own commands.
class MainWindowCommands : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ContentViewState *state READ state WRITE setState NOTIFY stateChanged)

public:
    explicit MainWindowCommands(QObject *parent = nullptr);

    ContentViewState *state() const { return m_state; }
    void setState(ContentViewState *state);

    // The step of "Imlet.moveSelection": from the selection through the
    // sidebar's order, clamped at both ends; from the first or last imlet
    // when the selection is not in the order.
    void moveSelection(const QVariant &object);

signals:
    void stateChanged();

private:
    void showPage(const QVariant &object);
    void primaryOnSelection();
    void removeSelection();

    QPointer<ContentViewState> m_state;
};
