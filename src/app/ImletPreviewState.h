#pragma once

#include "ProjectRecord.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>

class RegistryStore;

// The project page's picture of an imlet that runs a start script, as
// ImletPreview.qml draws it: a small browser window whose header carries
// the running address with the run's dot (or "Not running" over an older
// picture) and a button that takes a new picture, above the page picture
// kept in "Previews/<ID>.png" beside the registry, or a line that says when
// one will come. With page previews switched off there is nothing to show.
// Redraws when the page preview store's counter of the imlet moves, when
// page previews are switched on or off, and when the imlet's run changes.
class ImletPreviewState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // The record in the store's QML form.
    Q_PROPERTY(QVariant project READ project WRITE setProject NOTIFY projectChanged)
    Q_PROPERTY(bool isRunning READ isRunning WRITE setIsRunning NOTIFY runningChanged)
    // The running imlet's address as the page passes it; empty for none.
    Q_PROPERTY(QUrl address READ address WRITE setAddress NOTIFY runningChanged)
    // The screen's pixels per point, so the picture is handed over at the
    // pixels it covers.
    Q_PROPERTY(qreal devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY pictureChanged)

    Q_PROPERTY(bool shown READ shown NOTIFY pictureChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)
    Q_PROPERTY(QString pictureSource READ pictureSource NOTIFY pictureChanged)
    Q_PROPERTY(qreal pictureOpacity READ pictureOpacity NOTIFY runningChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText NOTIFY runningChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY pictureChanged)

    // The header: the address pill with the run's state, or else "Not
    // running" where an older picture shows, or neither.
    Q_PROPERTY(bool showsAddress READ showsAddress NOTIFY runningChanged)
    Q_PROPERTY(QString addressText READ addressText NOTIFY runningChanged)
    Q_PROPERTY(int runState READ runState NOTIFY runStateChanged)
    Q_PROPERTY(bool showsNotRunning READ showsNotRunning NOTIFY pictureChanged)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY runningChanged)
    Q_PROPERTY(QString refreshHelp READ refreshHelp NOTIFY runningChanged)

public:
    // The window's width, its header's height and its picture area's.
    static constexpr qreal kWidth = 340;
    static constexpr qreal kHeaderHeight = 28;
    static constexpr qreal kPictureHeight = 196;
    static constexpr qreal kCornerRadius = 12;

    explicit ImletPreviewState(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QVariant project() const { return m_project; }
    void setProject(const QVariant &project);
    bool isRunning() const { return m_isRunning; }
    void setIsRunning(bool running);
    QUrl address() const { return m_address; }
    void setAddress(const QUrl &address);
    qreal devicePixelRatio() const { return m_devicePixelRatio; }
    void setDevicePixelRatio(qreal ratio);

    // The picture in the area; null when there is none.
    const QImage &picture() const { return m_picture; }

    bool shown() const { return m_shown; }
    bool hasPicture() const { return !m_picture.isNull(); }
    QString pictureSource() const;
    qreal pictureOpacity() const { return m_isRunning ? 1 : 0.55; }
    QString placeholderText() const;
    QString accessibleName() const;

    bool showsAddress() const { return !m_address.isEmpty(); }
    QString addressText() const;
    int runState() const;
    bool showsNotRunning() const { return !showsAddress() && hasPicture(); }
    bool refreshEnabled() const { return m_isRunning && showsAddress(); }
    QString refreshHelp() const;

    // The refresh button: a new picture of the page the imlet's run serves,
    // as the store takes one, whatever address the page passed.
    Q_INVOKABLE void refresh();

signals:
    void storeChanged();
    void projectChanged();
    void runningChanged();
    void runStateChanged();
    void pictureChanged();

private:
    void read();

    QPointer<RegistryStore> m_store;
    QVariant m_project;
    std::optional<ProjectRecord> m_record;
    bool m_isRunning = false;
    QUrl m_address;
    qreal m_devicePixelRatio = 1;

    bool m_shown = true;
    QImage m_picture;
    QString m_pictureKey;
};
