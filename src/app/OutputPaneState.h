#pragma once

#include "ManagedRun.h"
#include "RegistryStore.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>

// What the output tab of an imlet's page shows and does: its run's state,
// which of the run's two outputs it shows and how, and the replies typed
// into the running script. The rendering mode is the user default
// "outputMode", shared by every pane.
class OutputPaneState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // The imlet's record, as the store hands records to views.
    Q_PROPERTY(QVariant project READ project WRITE setProject NOTIFY projectChanged)
    // The imlet's run; null while the store holds none.
    Q_PROPERTY(ManagedRun *run READ run WRITE setRun NOTIFY runChanged)
    // The title of the control that sends a failure to an AI tool; empty
    // hides the control.
    Q_PROPERTY(QString sendErrorTitle READ sendErrorTitle WRITE setSendErrorTitle NOTIFY sendErrorTitleChanged)

    Q_PROPERTY(bool hasRun READ hasRun NOTIFY runChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY stateChanged)
    // The run state as the number StatusDot takes.
    Q_PROPERTY(int runState READ runStateNumber NOTIFY stateChanged)
    Q_PROPERTY(bool stopped READ stopped NOTIFY stateChanged)
    Q_PROPERTY(QString stateText READ stateText NOTIFY stateChanged)
    Q_PROPERTY(QString startTimeText READ startTimeText NOTIFY runChanged)
    Q_PROPERTY(bool addressShown READ addressShown NOTIFY stateChanged)
    Q_PROPERTY(QString addressText READ addressText NOTIFY stateChanged)
    Q_PROPERTY(bool sendErrorShown READ sendErrorShown NOTIFY stateChanged)
    // The imlet has an AI session to resume, so the send-error control asks
    // whether to resume it or start anew.
    Q_PROPERTY(bool canResume READ canResume NOTIFY projectChanged)

    // "clean" or "full"; whatever else is stored reads as "clean".
    Q_PROPERTY(QString outputMode READ outputMode WRITE setOutputMode NOTIFY outputModeChanged)
    Q_PROPERTY(bool colored READ colored NOTIFY outputModeChanged)
    // The buffer the mode shows.
    Q_PROPERTY(QString shownText READ shownText NOTIFY shownTextChanged)
    // Nothing has been printed since the run began or was cleared.
    Q_PROPERTY(bool waitingForOutput READ waitingForOutput NOTIFY waitingForOutputChanged)

public:
    static constexpr QLatin1StringView outputModeKey{"outputMode"};

    explicit OutputPaneState(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QVariant project() const { return m_project; }
    void setProject(const QVariant &project);
    ManagedRun *run() const { return m_run; }
    void setRun(ManagedRun *run);
    QString sendErrorTitle() const { return m_sendErrorTitle; }
    void setSendErrorTitle(const QString &title);

    bool hasRun() const { return m_run; }
    bool isRunning() const { return m_run && m_run->isRunning(); }
    int runStateNumber() const;
    bool stopped() const;
    QString stateText() const;
    QString startTimeText() const;
    bool addressShown() const;
    QString addressText() const;
    bool sendErrorShown() const;
    bool canResume() const;

    QString outputMode() const;
    void setOutputMode(const QString &mode);
    bool colored() const { return outputMode() == QLatin1StringView("full"); }
    QString shownText() const;
    bool waitingForOutput() const;

    // Start, or Start Again: what the page's start action does.
    Q_INVOKABLE void launch();
    Q_INVOKABLE void revealLog();
    Q_INVOKABLE void openAddress();
    Q_INVOKABLE void clear();
    // Sends the reply and a line feed to the running script; an empty reply
    // is a line feed alone.
    Q_INVOKABLE void sendReply(const QString &reply);
    // Presses Return in the running script.
    Q_INVOKABLE void sendReturn();
    Q_INVOKABLE void find();
    Q_INVOKABLE void jumpToFirstError();

    // "· started " and the time as hours, minutes and seconds in `locale`.
    static QString startTimeText(const QDateTime &startedAt, const QLocale &locale);

signals:
    void storeChanged();
    void projectChanged();
    void runChanged();
    void sendErrorTitleChanged();
    void stateChanged();
    void outputModeChanged();
    void shownTextChanged();
    void waitingForOutputChanged();

private:
    std::optional<ProjectRecord> record() const;
    void outputChanged();
    void runReplaced();

    QPointer<RegistryStore> m_store;
    QVariant m_project;
    QPointer<ManagedRun> m_run;
    QString m_sendErrorTitle;
    bool m_waiting = true;
};
