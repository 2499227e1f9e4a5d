#pragma once

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include "RegistryStore.h"

// When a session was last updated, as the sessions tab's rows say it:
// "Today, 3:41 PM", "Yesterday, 3:41 PM", or the abbreviated month, the day
// and the time in the locale's own order without the year ("Mar 5, 3:41 PM",
// "5. März, 15:41"). Days are those of `now`'s time zone.
QString sessionDateLabel(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime(),
                         const QLocale &locale = QLocale());

// What the chat-link sheet holds while it is shown: the typed link and
// title, and the error of the last "Add". The sheet only lays these out.
class ChatLinkSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // The imlet's id as its upper-case text.
    Q_PROPERTY(QString projectID READ projectID WRITE setProjectID NOTIFY projectChanged)
    Q_PROPERTY(QString projectName READ projectName NOTIFY projectChanged)
    Q_PROPERTY(QString link READ link WRITE setLink NOTIFY linkChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    // Empty while there is no error to show.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY linkChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY projectChanged)
    Q_PROPERTY(QString linkPlaceholder READ linkPlaceholder CONSTANT)

public:
    explicit ChatLinkSheetState(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QString projectID() const { return m_projectID; }
    void setProjectID(const QString &id);
    QString projectName() const;
    QString link() const { return m_link; }
    void setLink(const QString &link);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString error() const { return m_error; }
    // The link holds more than spaces and tabs.
    bool canAdd() const;
    QString explanation() const;
    static QString linkPlaceholder();

    // Attaches the link; true when the sheet may close. On a refused link the
    // error is set and the typed texts stay.
    Q_INVOKABLE bool add();

signals:
    void storeChanged();
    void projectChanged();
    void linkChanged();
    void titleChanged();
    void errorChanged();

private:
    std::optional<ProjectRecord> project() const;
    void setError(const QString &error);

    QPointer<RegistryStore> m_store;
    QString m_projectID;
    QString m_link;
    QString m_title;
    QString m_error;
};
