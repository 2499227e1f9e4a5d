#pragma once

#include "PortKeeper.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

#include "RegistryStore.h"

// What the port-conflict sheet says and does: the holder card, the warning
// line, what stopping would end, the details, the typed port and its
// message, and the three ways on. The sheet only lays these out.
//
// Everything about the holder comes from the conflict, a snapshot taken when
// the start was held back; only the typed port is looked up in the live
// process table, each time the texts that depend on it are read.
class PortConflictModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // The store's QML form of the conflict (RegistryStore.portConflict).
    Q_PROPERTY(QVariant conflict READ conflictForQml WRITE setConflictForQml NOTIFY conflictChanged)
    // Whether the details open expanded when a conflict is shown.
    Q_PROPERTY(bool startExpanded READ startExpanded WRITE setStartExpanded NOTIFY startExpandedChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY conflictChanged)

    Q_PROPERTY(QString title READ title NOTIFY conflictChanged)
    Q_PROPERTY(bool holderIsImlet READ holderIsImlet NOTIFY conflictChanged)
    // The card's icon: an imlet's (its icon file, initial and hue) or a symbol.
    Q_PROPERTY(bool showsImletIcon READ showsImletIcon NOTIFY conflictChanged)
    Q_PROPERTY(QString iconPath READ iconPath NOTIFY conflictChanged)
    Q_PROPERTY(QString iconInitial READ iconInitial NOTIFY conflictChanged)
    Q_PROPERTY(double iconHue READ iconHue NOTIFY conflictChanged)
    Q_PROPERTY(QString holderSymbol READ holderSymbol NOTIFY conflictChanged)
    Q_PROPERTY(QString holderTitle READ holderTitle NOTIFY conflictChanged)
    // Empty when the card shows no command beside the title.
    Q_PROPERTY(QString holderCommand READ holderCommand NOTIFY conflictChanged)
    Q_PROPERTY(QString holderSubtitle READ holderSubtitle NOTIFY conflictChanged)
    Q_PROPERTY(int liveState READ liveState CONSTANT)

    // The warning line: its text (empty for none), its symbol ("" for none)
    // and whether it is drawn as a warning (orange symbol).
    Q_PROPERTY(QString warning READ warning NOTIFY conflictChanged)
    Q_PROPERTY(QString warningSymbol READ warningSymbol NOTIFY conflictChanged)
    Q_PROPERTY(bool warningIsCaution READ warningIsCaution NOTIFY conflictChanged)
    Q_PROPERTY(QString stopSummary READ stopSummary NOTIFY conflictChanged)
    // Rows of the details grid: maps with "label", "value" and "monospaced".
    Q_PROPERTY(QVariantList detailRows READ detailRows NOTIFY conflictChanged)

    Q_PROPERTY(bool canStop READ canStop NOTIFY conflictChanged)
    Q_PROPERTY(QString stopTitle READ stopTitle NOTIFY conflictChanged)
    // Which button Return presses: the stop button, or "Start on New Port".
    Q_PROPERTY(bool stopIsDefault READ stopIsDefault NOTIFY conflictChanged)
    // The stop button comes before "Start on New Port" (a database holder).
    Q_PROPERTY(bool stopComesFirst READ stopComesFirst NOTIFY conflictChanged)
    Q_PROPERTY(int newPort READ newPort NOTIFY newPortChanged)
    Q_PROPERTY(QString newPortHelp READ newPortHelp NOTIFY newPortChanged)

    Q_PROPERTY(bool showingDetails READ showingDetails WRITE setShowingDetails NOTIFY showingDetailsChanged)
    Q_PROPERTY(QString customText READ customText WRITE setCustomText NOTIFY customChanged)
    Q_PROPERTY(bool rememberCustom READ rememberCustom WRITE setRememberCustom NOTIFY rememberCustomChanged)
    // 0 while the typed text is no usable port.
    Q_PROPERTY(int customPort READ customPortNumber NOTIFY customChanged)
    Q_PROPERTY(bool canStartOnCustomPort READ canStartOnCustomPort NOTIFY customChanged)
    Q_PROPERTY(QString customMessage READ customMessage NOTIFY customChanged)
    Q_PROPERTY(bool customMessageIsWarning READ customMessageIsWarning NOTIFY customChanged)

public:
    explicit PortConflictModel(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);

    const std::optional<PortKeeper::Conflict> &conflict() const { return m_conflict; }
    // A new conflict gives fresh view state (the proposed port looked up
    // again, the details as `startExpanded` says, the typed port reset).
    void setConflict(const std::optional<PortKeeper::Conflict> &conflict);
    QVariant conflictForQml() const { return m_conflictValue; }
    void setConflictForQml(const QVariant &value);
    // The conflict of the store's QML form; nothing for anything else.
    static std::optional<PortKeeper::Conflict> conflictFrom(const QVariant &value);

    bool startExpanded() const { return m_startExpanded; }
    void setStartExpanded(bool expanded);
    bool valid() const { return m_conflict.has_value(); }

    QString title() const;
    bool holderIsImlet() const;
    bool showsImletIcon() const;
    QString iconPath() const;
    QString iconInitial() const;
    double iconHue() const;
    QString holderSymbol() const;
    QString holderTitle() const;
    QString holderCommand() const;
    QString holderSubtitle() const;
    static int liveState();

    QString warning() const;
    QString warningSymbol() const;
    bool warningIsCaution() const;
    QString stopSummary() const;
    QVariantList detailRows() const;

    bool canStop() const;
    QString stopTitle() const;
    bool stopIsDefault() const;
    bool stopComesFirst() const;
    int newPort() const { return m_newPort; }
    QString newPortHelp() const;

    bool showingDetails() const { return m_showingDetails; }
    void setShowingDetails(bool showing);
    QString customText() const { return m_customText; }
    void setCustomText(const QString &text);
    bool rememberCustom() const { return m_rememberCustom; }
    void setRememberCustom(bool remember);
    std::optional<int> customPort() const { return customPort(m_customText); }
    int customPortNumber() const { return customPort().value_or(0); }
    bool canStartOnCustomPort() const;
    QString customMessage() const;
    bool customMessageIsWarning() const;

    // The three ways on. Each checks again that it may act and is true when
    // it called the store; the sheet closes afterwards either way.
    Q_INVOKABLE bool stopAndStart();
    Q_INVOKABLE bool startOnNewPort();
    Q_INVOKABLE bool startOnCustomPort();
    // Asks the main window for the Ports page.
    Q_INVOKABLE void showInPorts();

    // The typed text as a port a start may take: whitespace around it and a
    // sign before it allowed, 1024 to 65535.
    static std::optional<int> customPort(const QString &text);
    // How long ago `start` was: "just now", "5 min ago", "2 h ago", "3 days ago".
    static QString age(const QDateTime &start, const QDateTime &now);

    // The clock ages are measured against; tests set their own.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

    void classBegin() override;
    void componentComplete() override;

signals:
    void storeChanged();
    void conflictChanged();
    void startExpandedChanged();
    void newPortChanged();
    void showingDetailsChanged();
    void customChanged();
    void rememberCustomChanged();

private:
    // The holder is a process this user cannot see: the socket table lists
    // the port, but no process of ours holds it.
    bool holderUnseen() const;
    std::optional<ProjectRecord> iconRecord() const;
    // The message under the port field, and whether it warns.
    struct CustomLine {
        QString text;
        bool warning = false;
    };
    CustomLine customLine() const;
    // What the sheet shows when it appears.
    void appear();

    QPointer<RegistryStore> m_store;
    std::optional<PortKeeper::Conflict> m_conflict;
    QVariant m_conflictValue;
    bool m_startExpanded = false;
    bool m_creating = false;
    int m_newPort = 0;
    bool m_showingDetails = false;
    QString m_customText;
    bool m_rememberCustom = false;
};
