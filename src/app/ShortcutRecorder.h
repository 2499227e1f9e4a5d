#pragma once

#include "ShortcutAction.h"
#include "ShortcutCombo.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringView>

#include <optional>

class QKeyEvent;
class ShortcutStore;

// The control behind one customisable shortcut: it shows the action's
// combination and records a new one. While it records, the application's key
// filter hands it every key press of every window and nothing else sees
// them, so a recorded Ctrl+Q neither quits nor reaches a menu. Only one
// recorder records at a time: each start is announced, and the others stop.
// A recording also stops when the focus moves to another window.
class ShortcutRecorder : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The action's name, as stored ("quickOpen").
    Q_PROPERTY(QString action READ actionName WRITE setActionName NOTIFY actionChanged)
    Q_PROPERTY(bool recording READ isRecording NOTIFY recordingChanged)
    // Why the last key press was refused; empty when none was.
    Q_PROPERTY(QString refusal READ refusal NOTIFY refusalChanged)
    // The button's text: "Type shortcut…" while recording, else the
    // combination or "None".
    Q_PROPERTY(QString label READ label NOTIFY stateChanged)
    Q_PROPERTY(bool hasCombo READ hasCombo NOTIFY stateChanged)
    // False once the action has an override, a cleared one too: the reset
    // button shows then.
    Q_PROPERTY(bool isDefault READ isDefault NOTIFY stateChanged)
    Q_PROPERTY(QString resetToolTip READ resetToolTip NOTIFY actionChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY actionChanged)
    Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY stateChanged)
    // A recorded combination that another action has, waiting for the user
    // to replace that one or to cancel.
    Q_PROPERTY(bool pending READ hasPending NOTIFY pendingChanged)
    Q_PROPERTY(QString pendingTitle READ pendingTitle NOTIFY pendingChanged)
    Q_PROPERTY(QString pendingMessage READ pendingMessage NOTIFY pendingChanged)

public:
    static constexpr QStringView recordingLabel{u"Type shortcut\u2026"};
    static constexpr QStringView noneLabel{u"None"};

    explicit ShortcutRecorder(QObject *parent = nullptr);
    // On a store of the caller's, for tests; the views use the shared one.
    ShortcutRecorder(ShortcutStore &store, QObject *parent = nullptr);
    ~ShortcutRecorder() override;

    QString actionName() const;
    void setActionName(const QString &name);
    std::optional<ShortcutAction> action() const { return m_action; }

    bool isRecording() const { return m_recording; }
    QString refusal() const { return m_refusal; }
    QString label() const;
    bool hasCombo() const;
    bool isDefault() const;
    QString resetToolTip() const;
    QString accessibleName() const;
    QString accessibleValue() const;
    bool hasPending() const { return m_pending.has_value(); }
    QString pendingTitle() const;
    QString pendingMessage() const;

    // The record button: starts a recording, or ends the one under way.
    Q_INVOKABLE void toggleRecording();
    Q_INVOKABLE void stopRecording();
    // The answers to a pending conflict.
    Q_INVOKABLE void replace();
    Q_INVOKABLE void cancelPending();
    // Back to the action's default.
    Q_INVOKABLE void reset();

    // One key press while recording; the filter consumes every one.
    void accept(const QKeyEvent &event);

signals:
    void actionChanged();
    void recordingChanged();
    void refusalChanged();
    void stateChanged();
    void pendingChanged();

private:
    void startRecording();
    void setRefusal(const QString &refusal);

    ShortcutStore &m_store;
    std::optional<ShortcutAction> m_action;
    bool m_recording = false;
    QString m_refusal;
    std::optional<std::pair<KeyCombo, ShortcutAction>> m_pending;
    QMetaObject::Connection m_focusWatch;
};
