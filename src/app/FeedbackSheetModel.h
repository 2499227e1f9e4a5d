#pragma once

#include "SharingCenter.h"
#include "SharingError.h"
#include "SharingRecords.h"
#include "WatchTimer.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

class FeedbackSheetFolder;
class PreviewStore;

// The viewer's form for a note to the owner of an imlet shared with them,
// with a picture of the imlet's page taken while the form is open. It
// stores nothing: the note and the picture go to the sharing center, which
// delivers them to the owner's computer. The picture waits in a private
// folder that goes when the sheet closes.
class FeedbackSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SharingCenter *center READ center WRITE setCenter NOTIFY itemChanged)
    // The received imlet's identity ("<owner id>/<UUID>").
    Q_PROPERTY(QString receivedID READ receivedID WRITE setReceivedID NOTIFY itemChanged)
    // The page pictures come from here; none means the application's.
    Q_PROPERTY(QObject *previews READ previewsObject WRITE setPreviewsObject NOTIFY itemChanged)
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    // Names the owner as the center knows them now.
    Q_PROPERTY(QString destination READ destination NOTIFY ownerChanged)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY noteChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)
    Q_PROPERTY(bool includePicture READ includePicture WRITE setIncludePicture NOTIFY includePictureChanged)
    Q_PROPERTY(bool takingPicture READ takingPicture NOTIFY pictureChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    // The last failed send's message; "" while there is none.
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)

public:
    static constexpr std::chrono::milliseconds pollInterval{400};
    // 12 seconds of polls.
    static constexpr int pollsBeforeGivingUp = 30;

    explicit FeedbackSheetModel(QObject *parent = nullptr);
    ~FeedbackSheetModel() override;

    SharingCenter *center() const { return m_center; }
    void setCenter(SharingCenter *center);
    QString receivedID() const { return m_receivedID; }
    void setReceivedID(const QString &id);
    PreviewStore *previews() const;
    void setPreviews(PreviewStore *previews);
    QObject *previewsObject() const;
    void setPreviewsObject(QObject *previews);
    // The poll's timer; real ones when never set.
    void setTimers(WatchTimerMaker timers) { m_timers = std::move(timers); }

    std::optional<ReceivedImlet> item() const { return m_item; }
    QString ownerName() const;
    QString title() const;
    QString destination() const;
    QString note() const { return m_note; }
    void setNote(const QString &note);
    // The picture once taken; FeedbackSheetPicture draws it.
    QImage picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }
    bool includePicture() const { return m_includePicture; }
    void setIncludePicture(bool include);
    bool takingPicture() const { return m_takingPicture; }
    bool sending() const { return m_sending; }
    QString problem() const { return m_problem; }
    bool canSend() const;
    // The folder the picture is waited for in; empty before it is made and
    // after the sheet has closed.
    QString captureFolder() const;

    // The sheet is shown: asks the center for the page and starts taking
    // its picture. Only the first call counts.
    Q_INVOKABLE void begin();
    // "Send": the trimmed note, with the picture as a JPEG while it is
    // included. Nothing while a send runs or the note is blank.
    Q_INVOKABLE void send();
    // The sheet goes, by "Cancel" or after a send: the picture's folder
    // goes with it, and a picture still being taken is never written.
    Q_INVOKABLE void close();

    // What a failed send tells the user about `owner`.
    static QString problemText(const SharingError &error, const QString &owner);

signals:
    void itemChanged();
    void ownerChanged();
    void noteChanged();
    void pictureChanged();
    void includePictureChanged();
    void sendingChanged();
    void problemChanged();
    void canSendChanged();
    // The note went through; the sheet closes.
    void done();

private:
    void lookUp();
    void pictureAddress(const std::optional<QUrl> &address);
    void poll();
    void stopTaking();
    void finish(const SharingResult<SharingDone> &result);
    void setProblem(const QString &problem);
    void setSending(bool sending);

    QPointer<SharingCenter> m_center;
    QString m_receivedID;
    std::optional<ReceivedImlet> m_item;
    QPointer<PreviewStore> m_previews;
    WatchTimerMaker m_timers;

    QString m_note;
    QImage m_picture;
    bool m_includePicture = true;
    bool m_takingPicture = true;
    bool m_sending = false;
    QString m_problem;

    bool m_begun = false;
    bool m_closed = false;
    std::unique_ptr<FeedbackSheetFolder> m_folder;
    QUuid m_shot;
    std::unique_ptr<WatchTimer> m_poll;
    int m_polls = 0;
};
