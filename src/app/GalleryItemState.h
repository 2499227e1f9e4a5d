#pragma once

#include "GalleryItemLook.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class RegistryStore;

// One imlet of the gallery as its card, icon tile or list row draws it: every
// text, symbol and flag those views show, read from the store by the
// imlet's id and read again whenever the store changes the record, its run
// or its page picture. The views never change anything themselves; they
// hand their clicks to the page, which calls the store.
class GalleryItemState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged FINAL)
    Q_PROPERTY(QString imletID READ imletID WRITE setImletID NOTIFY imletIDChanged FINAL)
    // The picture area's size and the screen's pixels per point, so the page
    // picture is handed over at the pixels it covers.
    Q_PROPERTY(QSizeF pictureSize READ pictureSize WRITE setPictureSize NOTIFY pictureSizeChanged FINAL)
    Q_PROPERTY(qreal devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY pictureSizeChanged FINAL)
    // The card stage's size and outline, so that its painted face's address
    // follows the imlet's hue and scene in one change.
    Q_PROPERTY(QSizeF stageSize READ stageSize WRITE setStageSize NOTIFY changed FINAL)
    Q_PROPERTY(QColor stageOutline READ stageOutline WRITE setStageOutline NOTIFY changed FINAL)

    Q_PROPERTY(bool known READ known NOTIFY changed FINAL)
    Q_PROPERTY(QString name READ name NOTIFY changed FINAL)
    Q_PROPERTY(QString summary READ summary NOTIFY changed FINAL)
    Q_PROPERTY(QString source READ source NOTIFY changed FINAL)
    Q_PROPERTY(QString iconPath READ iconPath NOTIFY changed FINAL)
    Q_PROPERTY(QString initial READ initial NOTIFY changed FINAL)
    Q_PROPERTY(double hue READ hue NOTIFY changed FINAL)
    Q_PROPERTY(QString categoryTitle READ categoryTitle NOTIFY changed FINAL)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY changed FINAL)
    Q_PROPERTY(bool launchable READ launchable NOTIFY changed FINAL)

    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed FINAL)
    Q_PROPERTY(bool pillShown READ pillShown NOTIFY changed FINAL)
    Q_PROPERTY(QString pillTitle READ pillTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString pillSymbol READ pillSymbol NOTIFY changed FINAL)
    Q_PROPERTY(bool pillEnabled READ pillEnabled NOTIFY changed FINAL)
    Q_PROPERTY(bool pillStops READ pillStops NOTIFY changed FINAL)
    Q_PROPERTY(QString pillHelp READ pillHelp NOTIFY changed FINAL)

    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed FINAL)
    Q_PROPERTY(QString categoryBadge READ categoryBadge NOTIFY changed FINAL)
    Q_PROPERTY(bool failureBadge READ failureBadge NOTIFY changed FINAL)
    Q_PROPERTY(QString nameDotTone READ nameDotTone NOTIFY changed FINAL)

    Q_PROPERTY(QString statusText READ statusText NOTIFY changed FINAL)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY changed FINAL)
    Q_PROPERTY(QUrl statusAddress READ statusAddress NOTIFY changed FINAL)
    // The status cell is the button that opens statusAddress.
    Q_PROPERTY(bool statusOpens READ statusOpens NOTIFY changed FINAL)
    Q_PROPERTY(QString statusHelp READ statusHelp NOTIFY changed FINAL)
    Q_PROPERTY(QString updatedText READ updatedText NOTIFY changed FINAL)

    // Menus as ImletMenu::Item::toVariant maps, in order.
    Q_PROPERTY(QVariantList cardMenu READ cardMenu NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList tileMenu READ tileMenu NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList rowMenu READ rowMenu NOTIFY changed FINAL)
    Q_PROPERTY(QUrl menuAddress READ menuAddress NOTIFY changed FINAL)

    Q_PROPERTY(QString scene READ scene NOTIFY changed FINAL)
    Q_PROPERTY(QUrl stagePicture READ stagePicture NOTIFY changed FINAL)
    Q_PROPERTY(QString stageAddress READ stageAddress NOTIFY changed FINAL)
    Q_PROPERTY(QString stageDotTone READ stageDotTone NOTIFY changed FINAL)
    Q_PROPERTY(bool stageDimmed READ stageDimmed NOTIFY changed FINAL)
    Q_PROPERTY(QString linkSymbol READ linkSymbol NOTIFY changed FINAL)
    Q_PROPERTY(QString folderName READ folderName NOTIFY changed FINAL)
    // The record as the link and document preview views take it.
    Q_PROPERTY(QVariantMap previewProject READ previewProject NOTIFY changed FINAL)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY changed FINAL)
    // Told apart from the rest: the picture area's size reaches it while the
    // views bind to everything else.
    Q_PROPERTY(QString previewSource READ previewSource NOTIFY previewSourceChanged FINAL)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed FINAL)
    Q_PROPERTY(int badgeState READ badgeState NOTIFY changed FINAL)

public:
    explicit GalleryItemState(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QString imletID() const { return m_imletID; }
    void setImletID(const QString &id);
    QSizeF pictureSize() const { return m_pictureSize; }
    void setPictureSize(const QSizeF &size);
    qreal devicePixelRatio() const { return m_devicePixelRatio; }
    void setDevicePixelRatio(qreal ratio);
    QSizeF stageSize() const { return m_stageSize; }
    void setStageSize(const QSizeF &size);
    QColor stageOutline() const { return m_stageOutline; }
    void setStageOutline(const QColor &outline);

    // What ages are told against; tests put in their own.
    void setClock(std::function<QDateTime()> now);

    // Carries out one of the item's actions on the store as it stands now:
    // "primary" (start, stop or open), "openAddress" (the running address,
    // in the desktop's browser), "showInFiles", "favorite", "addToAppMenu".
    // The list layout's rows act through this; cards and tiles leave their
    // actions to the page. False, with nothing done, for an unknown imlet
    // or key, or an address the item does not show.
    Q_INVOKABLE bool perform(const QString &key);

    // What the values are worked out from, as of the last change.
    const std::optional<GalleryItemLook::Input> &input() const { return m_input; }

    bool known() const { return m_input.has_value(); }
    QString name() const;
    QString summary() const;
    QString source() const;
    QString iconPath() const;
    QString initial() const;
    double hue() const;
    QString categoryTitle() const;
    bool isRunning() const { return m_input && m_input->isRunning; }
    bool launchable() const;

    QString subtitle() const;
    bool pillShown() const { return m_pill.shown; }
    QString pillTitle() const { return m_pill.title; }
    QString pillSymbol() const { return m_pill.symbol; }
    bool pillEnabled() const { return m_pill.enabled; }
    bool pillStops() const { return m_pill.stops; }
    QString pillHelp() const { return m_pill.help; }

    QString tooltip() const;
    QString categoryBadge() const;
    bool failureBadge() const;
    QString nameDotTone() const;

    QString statusText() const { return m_status.text; }
    QString statusTone() const { return m_status.tone; }
    QUrl statusAddress() const { return m_status.address.value_or(QUrl()); }
    QString statusHelp() const { return m_status.help; }
    bool statusOpens() const { return m_status.address.has_value(); }
    QString updatedText() const;

    QVariantList cardMenu() const { return menuOf(GalleryItemLook::MenuOf::card); }
    QVariantList tileMenu() const { return menuOf(GalleryItemLook::MenuOf::tile); }
    QVariantList rowMenu() const { return menuOf(GalleryItemLook::MenuOf::row); }
    QUrl menuAddress() const;

    QString scene() const;
    QUrl stagePicture() const;
    QString stageAddress() const;
    QString stageDotTone() const;
    bool stageDimmed() const;
    QString linkSymbol() const;
    QString folderName() const;
    QVariantMap previewProject() const;
    bool hasPreview() const { return !m_previewKey.isEmpty(); }
    QString previewSource() const;
    QString badgeText() const { return m_badge.text; }
    int badgeState() const { return int(m_badge.state); }

signals:
    void storeChanged();
    void imletIDChanged();
    void pictureSizeChanged();
    void changed();
    void previewSourceChanged();

private:
    void read();
    void readPreview();
    QVariantList menuOf(GalleryItemLook::MenuOf of) const;

    QPointer<RegistryStore> m_store;
    QString m_imletID;
    QUuid m_id;
    QSizeF m_pictureSize;
    QSizeF m_stageSize;
    QColor m_stageOutline = Qt::transparent;
    qreal m_devicePixelRatio = 1;
    std::function<QDateTime()> m_now;

    std::optional<GalleryItemLook::Input> m_input;
    GalleryItemLook::Pill m_pill;
    GalleryItemLook::ListStatus m_status;
    GalleryItemLook::Badge m_badge;
    double m_stageHue = 0;
    QString m_previewKey;
    QList<QMetaObject::Connection> m_connections;
};
