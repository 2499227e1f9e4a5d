#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// The editor's preview row: which picture it shows for the imlet, and the
// user's own picture, chosen, pasted or removed. Those act at once on the
// link preview store, whatever becomes of the editor's other edits.
//
// "Paste" follows the clipboard: it is checked when the row is made, when
// the application becomes active again, and whenever the clipboard says it
// changed.
class PreviewRowState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString imletId READ imletId WRITE setImletId NOTIFY imletChanged)
    // The edited record's launch kind and target, which choose the picture
    // shown without one of the user's own.
    Q_PROPERTY(QString launchKind READ launchKind WRITE setLaunchKind NOTIFY imletChanged)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY imletChanged)
    Q_PROPERTY(bool hasCustomImage READ hasCustomImage NOTIFY pictureChanged)
    // The picture to draw; empty when there is none, and the row shows
    // `symbol` instead. A new picture gets a new address.
    Q_PROPERTY(QUrl pictureSource READ pictureSource NOTIFY pictureChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY imletChanged)
    Q_PROPERTY(bool pasteEnabled READ pasteEnabled NOTIFY pasteEnabledChanged)

public:
    explicit PreviewRowState(QObject *parent = nullptr);

    QString imletId() const { return m_imletId; }
    void setImletId(const QString &id);
    QString launchKind() const { return m_launchKind; }
    void setLaunchKind(const QString &kind);
    QString target() const { return m_target; }
    void setTarget(const QString &target);

    bool hasCustomImage() const;
    QUrl pictureSource() const;
    QString symbol() const;
    bool pasteEnabled() const { return m_pasteEnabled; }

    // "Choose Image…": the chosen file becomes the imlet's own picture when
    // it is a picture file. False, with nothing changed, otherwise.
    Q_INVOKABLE bool chooseImage(const QUrl &url);
    // "Paste": the clipboard's picture, when it holds one.
    Q_INVOKABLE bool paste();
    Q_INVOKABLE void removeImage();
    Q_INVOKABLE void checkClipboard();

signals:
    void imletChanged();
    void pictureChanged();
    void pasteEnabledChanged();

private:
    std::optional<QUuid> id() const;

    QString m_imletId;
    QString m_launchKind;
    QString m_target;
    bool m_pasteEnabled = false;
};
