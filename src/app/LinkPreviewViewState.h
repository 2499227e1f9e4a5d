#pragma once

#include "ProjectRecord.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

// The picture area of a link imlet, as LinkPreviewView.qml draws it: the
// user's own picture, else the page's stored picture unless the link is a
// chat or document service, which is never shown; without either, a card
// with the site's icon, the page's title (else the imlet's name) and a
// short label for the service. The card's tints follow `dark`, for the dark
// stage of the gallery cards, and the theme.
//
// Whenever the view comes on screen, and again when it is given another
// imlet while on screen, it asks the link preview store to refresh the
// imlet's preview; whether anything is fetched is the store's decision. It
// redraws when the store's counter of the imlet moves, when page previews
// are switched on or off and when the theme changes.
class LinkPreviewViewState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // The record in the store's QML form.
    Q_PROPERTY(QVariant project READ project WRITE setProject NOTIFY projectChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY lookChanged)
    // Whether the view is on screen.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // The area the picture covers, in points, and the screen's pixels per
    // point, so the picture is handed over at the pixels it covers; the
    // radius of the area's bottom corners, where a frame rounds them.
    Q_PROPERTY(QSizeF areaSize READ areaSize WRITE setAreaSize NOTIFY pictureChanged)
    Q_PROPERTY(qreal devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY pictureChanged)
    Q_PROPERTY(qreal bottomRadius READ bottomRadius WRITE setBottomRadius NOTIFY pictureChanged)

    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)
    Q_PROPERTY(QString pictureSource READ pictureSource NOTIFY pictureChanged)
    Q_PROPERTY(bool hasIcon READ hasIcon NOTIFY pictureChanged)
    Q_PROPERTY(QString iconSource READ iconSource NOTIFY pictureChanged)
    Q_PROPERTY(qreal iconWidth READ iconWidth NOTIFY pictureChanged)
    Q_PROPERTY(qreal iconHeight READ iconHeight NOTIFY pictureChanged)
    Q_PROPERTY(QString title READ title NOTIFY pictureChanged)
    Q_PROPERTY(QString serviceLabel READ serviceLabel NOTIFY projectChanged)

    // The fallback card's gradient, top to bottom, and its two text colours.
    Q_PROPERTY(QColor cardTop READ cardTop NOTIFY lookChanged)
    Q_PROPERTY(QColor cardBottom READ cardBottom NOTIFY lookChanged)
    Q_PROPERTY(QColor titleColor READ titleColor NOTIFY lookChanged)
    Q_PROPERTY(QColor labelColor READ labelColor NOTIFY lookChanged)

public:
    // The site icon is fitted into a square of this side, corners of this radius.
    static constexpr qreal kIconSide = 40;
    static constexpr qreal kIconRadius = 10;

    // Asks for a refresh of the record's preview; the shared link preview
    // store's refreshIfNeeded unless a test sets its own.
    using Refresher = std::function<void(const ProjectRecord &)>;

    explicit LinkPreviewViewState(QObject *parent = nullptr);

    QVariant project() const { return m_project; }
    void setProject(const QVariant &project);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    bool active() const { return m_active; }
    void setActive(bool active);
    QSizeF areaSize() const { return m_areaSize; }
    void setAreaSize(const QSizeF &size);
    qreal devicePixelRatio() const { return m_devicePixelRatio; }
    void setDevicePixelRatio(qreal ratio);
    qreal bottomRadius() const { return m_bottomRadius; }
    void setBottomRadius(qreal radius);
    void setRefresher(Refresher refresher);

    // The picture shown in the area, and the icon of the fallback card;
    // null when there is none.
    const QImage &picture() const { return m_picture; }
    const QImage &icon() const { return m_icon; }

    bool hasPicture() const { return !m_picture.isNull(); }
    QString pictureSource() const;
    bool hasIcon() const { return !m_icon.isNull(); }
    QString iconSource() const;
    qreal iconWidth() const { return iconSize().width(); }
    qreal iconHeight() const { return iconSize().height(); }
    QString title() const { return m_title; }
    QString serviceLabel() const;

    QColor cardTop() const;
    QColor cardBottom() const;
    QColor titleColor() const;
    QColor labelColor() const;

    void classBegin() override {}
    void componentComplete() override;

signals:
    void projectChanged();
    void activeChanged();
    void pictureChanged();
    void lookChanged();

private:
    // The link read as an address; nothing when it is none.
    std::optional<QUrl> link() const;
    QSizeF iconSize() const;
    void read();
    void refreshIfOnScreen();

    QVariant m_project;
    std::optional<ProjectRecord> m_record;
    bool m_dark = false;
    bool m_active = true;
    bool m_complete = false;
    QSizeF m_areaSize;
    qreal m_devicePixelRatio = 1;
    qreal m_bottomRadius = 0;
    Refresher m_refresher;
    // The imlet last asked about while on screen; a refresh is asked for
    // again only when the view comes back or is given another imlet.
    std::optional<QUuid> m_refreshedFor;

    QImage m_picture;
    QString m_pictureKey;
    QImage m_icon;
    QString m_iconKey;
    QString m_title;
};
