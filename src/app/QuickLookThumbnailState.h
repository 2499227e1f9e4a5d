#pragma once

#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QSizeF>
#include <QString>

// One file's thumbnail at most `maxSize` large, as QuickLookThumbnail.qml
// draws it: the picture fitted into that size with its proportions kept, or
// until there is one a page-shaped placeholder three quarters as wide as it
// is high, showing the file's extension. The thumbnail is looked up in the
// process-wide cache, else made on the thread pool at twice the size, when
// the view comes up and whenever `path` changes; an answer for a path the
// view has since left is dropped.
class QuickLookThumbnailState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QSizeF maxSize READ maxSize WRITE setMaxSize NOTIFY maxSizeChanged)
    // The screen's, so the picture is handed over at the pixels it covers.
    Q_PROPERTY(qreal devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY drawingChanged)

    Q_PROPERTY(bool hasImage READ hasImage NOTIFY drawingChanged)
    // A load is running for the current path.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString imageSource READ imageSource NOTIFY drawingChanged)
    Q_PROPERTY(qreal pictureWidth READ pictureWidth NOTIFY drawingChanged)
    Q_PROPERTY(qreal pictureHeight READ pictureHeight NOTIFY drawingChanged)
    Q_PROPERTY(qreal placeholderWidth READ placeholderWidth NOTIFY drawingChanged)
    Q_PROPERTY(qreal placeholderHeight READ placeholderHeight NOTIFY drawingChanged)
    Q_PROPERTY(QString extensionText READ extensionText NOTIFY pathChanged)

public:
    static constexpr qreal kCornerRadius = 6;

    explicit QuickLookThumbnailState(QObject *parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString &path);
    QSizeF maxSize() const { return m_maxSize; }
    void setMaxSize(const QSizeF &size);
    qreal devicePixelRatio() const { return m_devicePixelRatio; }
    void setDevicePixelRatio(qreal ratio);

    QImage image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }
    bool loading() const { return m_loading; }
    QString imageSource() const;
    qreal pictureWidth() const { return pictureSize().width(); }
    qreal pictureHeight() const { return pictureSize().height(); }
    qreal placeholderWidth() const { return 0.75 * m_maxSize.height(); }
    qreal placeholderHeight() const { return m_maxSize.height(); }
    QString extensionText() const;

    // `size` scaled up or down to fit `box`, its proportions kept.
    static QSizeF fitted(const QSizeF &size, const QSizeF &box);
    // The extension of a path's last component, without the dot; a hidden
    // name such as ".profile" has none.
    static QString pathExtension(const QString &path);

    void classBegin() override;
    void componentComplete() override;

signals:
    void pathChanged();
    void maxSizeChanged();
    void drawingChanged();
    void loadingChanged();

private:
    QSizeF pictureSize() const;
    void reload();
    void setResult(const QImage &image);
    void setLoading(bool loading);

    QString m_path;
    QSizeF m_maxSize;
    qreal m_devicePixelRatio = 1;
    QImage m_image;
    // The path the image was made for, which names it to the provider.
    QString m_imagePath;
    bool m_loading = false;
    bool m_building = false;
    quint64 m_request = 0;
};
