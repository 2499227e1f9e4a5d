#pragma once

#include "FeedbackNote.h"
#include "Viewer.h"
#include "WatchTimer.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class RegistryStore;

// The rules of an imlet's activity card: who is looking (the first five
// viewers, the count of those viewing now), the six newest feedback notes
// and whether the send control shows. The lists are rebuilt every 30
// seconds, so "Viewing now" fades without anything else changing, and at
// once whenever the store publishes visits, notes or access.
class ActivityCardModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // The imlet's id in Imlet's text form.
    Q_PROPERTY(QString imletID READ imletID WRITE setImletID NOTIFY imletIDChanged)
    // Title of the control that hands notes to an AI tool; empty hides it.
    Q_PROPERTY(QString sendTitle READ sendTitle WRITE setSendTitle NOTIFY changed)

    // The page shows the card only when there are viewers or notes.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // "2 viewing now", or empty when nobody is.
    Q_PROPERTY(QString viewingText READ viewingText NOTIFY changed)
    // Maps: id, peerID, name, detail, isPhone, initial, viewing, status,
    // permission ("open", "openAndStart" or empty), isOnline, and for the
    // person popover subtitle (detail and "Online") and lastOpened.
    Q_PROPERTY(QVariantList viewers READ viewerRows NOTIFY changed)
    // "Show All <count>" from six viewers on, else empty.
    Q_PROPERTY(QString showAllText READ showAllText NOTIFY changed)
    Q_PROPERTY(bool dividerShown READ dividerShown NOTIFY changed)
    // Maps: id, from, mac, note, sent, hasPicture, received (how long
    // ago) and receivedAt (the date and time).
    Q_PROPERTY(QVariantList notes READ noteRows NOTIFY changed)
    Q_PROPERTY(bool sendShown READ sendShown NOTIFY changed)
    // The run state whose dot marks a viewer viewing now.
    Q_PROPERTY(int liveState READ liveState CONSTANT)

    // Which popover is open: the viewer (by id) whose person popover shows,
    // whether it asks to confirm that sharing stops, and the note (by id)
    // whose popover shows. Opening one closes the other.
    Q_PROPERTY(QString person READ person WRITE setPerson NOTIFY popoverChanged)
    Q_PROPERTY(bool confirmingStop READ confirmingStop WRITE setConfirmingStop NOTIFY popoverChanged)
    Q_PROPERTY(QString shownNote READ shownNote WRITE setShownNote NOTIFY popoverChanged)
    // The open popover's viewer or note as the lists give it, kept up to
    // date; empty when it has gone.
    Q_PROPERTY(QVariantMap personRow READ personRow NOTIFY popoverChanged)
    Q_PROPERTY(QVariantMap noteRow READ noteRow NOTIFY popoverChanged)

public:
    using Clock = std::function<QDateTime()>;

    explicit ActivityCardModel(QObject *parent = nullptr);
    ~ActivityCardModel() override;

    // A test's clock and timers in place of the wall clock and QTimers.
    void setClock(Clock now, WatchTimerMaker timers);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QString imletID() const { return m_imletID; }
    void setImletID(const QString &id);
    QString sendTitle() const { return m_sendTitle; }
    void setSendTitle(const QString &title);

    bool shown() const { return !m_viewers.isEmpty() || !m_notes.isEmpty(); }
    QString viewingText() const;
    QVariantList viewerRows() const;
    QString showAllText() const;
    bool dividerShown() const { return !m_viewers.isEmpty() && !m_notes.isEmpty(); }
    QVariantList noteRows() const;
    bool sendShown() const;
    static int liveState();

    const QList<Viewer> &viewerList() const { return m_viewers; }

    QString person() const { return m_person; }
    void setPerson(const QString &id);
    bool confirmingStop() const { return m_confirmingStop; }
    void setConfirmingStop(bool confirming);
    QString shownNote() const { return m_shownNote; }
    void setShownNote(const QString &id);
    QVariantMap personRow() const;
    QVariantMap noteRow() const;

    // The row's status line: "No longer has access", "Not opened yet" or
    // "Opened <how long ago>"; a viewer who is viewing shows "Viewing now".
    static QString statusText(const Viewer &viewer, const QDateTime &now);
    // The person popover's "Last opened": "Viewing now", "Not yet" or the
    // date and time.
    static QString lastOpenedText(const Viewer &viewer);

    Q_INVOKABLE void rebuild();
    // Sets a person's access to this imlet ("open", "openAndStart"); any
    // other text stops sharing it with them. Someone who is not among the
    // sharing center's connections is left alone.
    Q_INVOKABLE void setAccess(const QString &personID, const QString &access);
    // Shows the person in the network pages.
    Q_INVOKABLE void showPerson(const QString &personID);
    // The picture of one of this imlet's notes, read from its file now;
    // empty when it has none that reads.
    Q_INVOKABLE QString pictureSource(const QString &noteID) const;
    // Removes one of this imlet's notes, with its picture.
    Q_INVOKABLE void removeNote(const QString &noteID);

signals:
    void storeChanged();
    void imletIDChanged();
    void changed();
    void popoverChanged();

private:
    void watch();
    std::optional<FeedbackNote> note(const QString &noteID) const;
    QVariantMap rowOf(const Viewer &viewer) const;
    QVariantMap rowOf(const FeedbackNote &note) const;

    QPointer<RegistryStore> m_store;
    QString m_imletID;
    QString m_sendTitle;
    Clock m_now;
    WatchTimerMaker m_timers;
    std::unique_ptr<WatchTimer> m_tick;
    QDateTime m_builtAt;
    QList<Viewer> m_viewers;
    QList<FeedbackNote> m_notes; // newest first, all of them
    QList<QMetaObject::Connection> m_watching;
    QString m_person;
    bool m_confirmingStop = false;
    QString m_shownNote;
};
