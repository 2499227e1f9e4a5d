#pragma once

#include "RegistryStore.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUuid>
#include <QVariantList>

#include <optional>

// What the port editor says and does for one imlet: the typed port checked
// on every change (free, held by another imlet or process, or no port), the
// next free port to offer, the other running imlets with their ports, and
// the ways out: save (restarting a running imlet), let the app decide, or
// cancel. The popup only lays these out and closes on `closeRequested`.
//
// Holders are looked up in the store's listener scan, which every lookup of
// the last second shares, so typing does not walk the process table per key.
class PortEditorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // The imlet's id as the store writes it.
    Q_PROPERTY(QString imletId READ imletId WRITE setImletId NOTIFY imletIdChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

    Q_PROPERTY(QString title READ title NOTIFY changed)
    // 0 while the text is no port a start may be given.
    Q_PROPERTY(int parsedPort READ parsedPortNumber NOTIFY changed)
    // 0 when no free port was found.
    Q_PROPERTY(int suggested READ suggested NOTIFY changed)
    Q_PROPERTY(bool showsUse READ showsUse NOTIFY changed)
    Q_PROPERTY(QString useTitle READ useTitle NOTIFY changed)
    // The validation line: its text, its symbol ("" for none) and its tone,
    // "secondary", "busy" (a warning) or "live" (free).
    Q_PROPERTY(QString lineText READ lineText NOTIFY changed)
    Q_PROPERTY(QString lineSymbol READ lineSymbol NOTIFY changed)
    Q_PROPERTY(QString lineTone READ lineTone NOTIFY changed)
    // The other running imlets: maps with "id", "name" and "ports" (":3000 :3001").
    Q_PROPERTY(QVariantList running READ running NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(bool showsLetAppDecide READ showsLetAppDecide NOTIFY changed)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY changed)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    // The run state a running row's dot shows.
    Q_PROPERTY(int liveState READ liveState CONSTANT)

public:
    explicit PortEditorModel(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QString imletId() const { return m_imletId; }
    void setImletId(const QString &id);
    QString text() const { return m_text; }
    void setText(const QString &text);

    QString title() const;
    std::optional<int> parsedPort() const { return parsedPort(m_text); }
    int parsedPortNumber() const { return parsedPort().value_or(0); }
    int suggested() const { return m_suggested; }
    bool showsUse() const;
    QString useTitle() const;
    QString lineText() const { return m_line.text; }
    QString lineSymbol() const { return m_line.symbol; }
    QString lineTone() const { return m_line.tone; }
    QVariantList running() const { return m_running; }
    QString explanation() const;
    bool showsLetAppDecide() const;
    bool isRunning() const;
    QString saveTitle() const;
    bool canSave() const { return parsedPort().has_value(); }
    static int liveState();

    // What the editor does as it opens: the next free port found, the field
    // filled with the preferred port, else with that suggestion.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void useSuggestion();
    // Stores the typed port (restarting a running imlet on it) and asks to
    // close; does nothing and returns false while the text is no port.
    Q_INVOKABLE bool save();
    // Removes the preferred port (restarting a running imlet) and asks to close.
    Q_INVOKABLE void letAppDecide();
    Q_INVOKABLE void cancel();

    // The text as a port: spaces and tabs around it and a sign before it
    // allowed, 1024 to 65535.
    static std::optional<int> parsedPort(const QString &text);

signals:
    void storeChanged();
    void imletIdChanged();
    void textChanged();
    void changed();
    void closeRequested();

private:
    struct Line {
        QString text;
        QString symbol;
        QString tone;
    };
    std::optional<ProjectRecord> record() const;
    // Works out the line and the running list again and says so.
    void refresh();
    Line line() const;

    QPointer<RegistryStore> m_store;
    QString m_imletId;
    QUuid m_id;
    QString m_text;
    int m_suggested = 0;
    Line m_line;
    QVariantList m_running;
};
