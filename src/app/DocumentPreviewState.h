#pragma once

#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <QVariant>

// The picture of a file imlet, as DocumentPreview.qml draws it: the user's
// own picture when one is stored beside the link previews, fitted into
// `maxSize` with its proportions kept; otherwise the file's thumbnail, for
// which `thumbnailPath` is the launch target with "~" expanded (empty while
// the own picture shows, so no thumbnail is made for nothing). Follows the
// link preview store's counter of the imlet, so a picture set or removed in
// the editor shows at once.
class DocumentPreviewState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The record in the store's QML form.
    Q_PROPERTY(QVariant project READ project WRITE setProject NOTIFY projectChanged)
    Q_PROPERTY(QSizeF maxSize READ maxSize WRITE setMaxSize NOTIFY pictureChanged)
    Q_PROPERTY(qreal devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY pictureChanged)

    Q_PROPERTY(bool hasCustomImage READ hasCustomImage NOTIFY pictureChanged)
    Q_PROPERTY(QString customImageSource READ customImageSource NOTIFY pictureChanged)
    Q_PROPERTY(qreal customWidth READ customWidth NOTIFY pictureChanged)
    Q_PROPERTY(qreal customHeight READ customHeight NOTIFY pictureChanged)
    Q_PROPERTY(QString thumbnailPath READ thumbnailPath NOTIFY pictureChanged)

public:
    explicit DocumentPreviewState(QObject *parent = nullptr);

    QVariant project() const { return m_project; }
    void setProject(const QVariant &project);
    QSizeF maxSize() const { return m_maxSize; }
    void setMaxSize(const QSizeF &size);
    qreal devicePixelRatio() const { return m_devicePixelRatio; }
    void setDevicePixelRatio(qreal ratio);

    bool hasCustomImage() const { return !m_custom.isNull(); }
    QString customImageSource() const;
    qreal customWidth() const { return customSize().width(); }
    qreal customHeight() const { return customSize().height(); }
    QString thumbnailPath() const;

signals:
    void projectChanged();
    void pictureChanged();

private:
    QSizeF customSize() const;
    void readCustom();

    QVariant m_project;
    QUuid m_id;
    QString m_filePath;
    QSizeF m_maxSize;
    qreal m_devicePixelRatio = 1;
    QString m_customPath;
    int m_customVersion = 0;
    QImage m_custom;
};
