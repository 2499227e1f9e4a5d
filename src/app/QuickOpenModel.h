#pragma once

#include "ProjectRecord.h"
#include "QuickOpenSearch.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QVariantList>

#include <chrono>

class QKeyEvent;
class QWindow;
class RegistryStore;

// The state of the quick-open panel: the line typed, the highlighted row,
// the rows with what each shows, and what Return does to them. The panel
// only lays these out and hands its keys and clicks here.
//
// It acts on the keys of its own window only, and closes as soon as that
// window loses the focus, so typing in another window of Imlet never starts
// or stops an imlet behind the user's back.
class QuickOpenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // The window the panel is shown over; its keys are the only ones read.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int highlighted READ highlighted WRITE setHighlighted NOTIFY highlightedChanged)

    // One map per result: "id", "name", "subtitle", "running", "badge",
    // "iconPath", "initial", "hue".
    Q_PROPERTY(QVariantList rows READ rows NOTIFY resultsChanged)
    // "Running and recent" over the rows: only for a line not typed into yet.
    Q_PROPERTY(bool showsHeading READ showsHeading NOTIFY resultsChanged)
    Q_PROPERTY(bool showsStopAll READ showsStopAll NOTIFY resultsChanged)
    Q_PROPERTY(QString stopAllText READ stopAllText NOTIFY resultsChanged)
    // Something is running for the stop-all row to stop.
    Q_PROPERTY(bool stopAllActive READ stopAllActive NOTIFY resultsChanged)
    // What shows in place of the rows; empty while there are rows or the
    // stop-all row.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY resultsChanged)
    Q_PROPERTY(QString returnLabel READ returnLabel NOTIFY returnLabelChanged)

public:
    static constexpr int limit = 8;
    // How long after showing a page "logs" waits before switching it to its
    // output, so that the page is there to answer.
    static constexpr std::chrono::milliseconds outputDelay{200};

    explicit QuickOpenModel(QObject *parent = nullptr);
    ~QuickOpenModel() override;

    // Whether a quick-open panel is on screen anywhere: while it is, the
    // menu commands and the main window's own keys stand still.
    static bool anyShown();

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    bool isShown() const { return m_shown; }
    QString query() const { return m_query; }
    // Any change of the line moves the highlight back to the first row.
    void setQuery(const QString &query);
    int highlighted() const { return m_highlighted; }
    void setHighlighted(int index);

    const QList<ProjectRecord> &results() const { return m_results; }
    QuickOpenSearch::Query parsed() const { return m_parsed; }
    QVariantList rows() const;
    bool showsHeading() const;
    bool showsStopAll() const { return m_parsed.stopAll; }
    QString stopAllText() const;
    bool stopAllActive() const;
    QString emptyText() const;
    QString returnLabel() const;

    // Shows the panel afresh: an empty line, the first row highlighted. What
    // the Quick Open command does.
    Q_INVOKABLE void show();
    Q_INVOKABLE void close();
    // The Quick Open command: shows a hidden panel, hides a shown one.
    Q_INVOKABLE void toggle();
    // The highlight one row down (a positive step) or up, kept in the list.
    Q_INVOKABLE void moveHighlight(int step);
    // Acts on the line or the highlighted row; with `commandHeld` shows the
    // row's page instead. Does nothing, and stays open, when the highlight
    // is past the end of the list.
    Q_INVOKABLE void choose(bool commandHeld);
    // A click on a row.
    Q_INVOKABLE void chooseRow(int index);

    // The panel's keys while it is shown: Return and Enter (with Ctrl, the
    // page), Esc, Up and Down. True when the key was the panel's; every
    // other key goes on to the text field.
    bool handleKey(const QKeyEvent &event);

signals:
    void storeChanged();
    void windowChanged();
    void shownChanged();
    void queryChanged();
    void highlightedChanged();
    void resultsChanged();
    void returnLabelChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void setShown(bool shown);
    void showPage(const ProjectRecord &record);
    void focusWindowChanged(QWindow *focus);

    QPointer<RegistryStore> m_store;
    QPointer<QQuickWindow> m_window;
    bool m_shown = false;
    QString m_query;
    int m_highlighted = 0;
    QuickOpenSearch::Query m_parsed;
    QList<ProjectRecord> m_results;
    QList<QMetaObject::Connection> m_storeConnections;
};
