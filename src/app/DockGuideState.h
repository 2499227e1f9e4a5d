#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>

#include <optional>

#include "RegistryStore.h"

// What the app-menu launcher guide says and where its gliding icon is: the
// texts about the imlet of the store's guide request, the point of the
// curve the icon sits on for a progress from 0 to 1, whether it has landed
// in the free slot, and "Show in Files" on the launcher file. The sheet
// only draws these and animates `progress`.
//
// The guide is the one the store held when the state was given the store;
// a new request is a new sheet and so a new state.
class DockGuideState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY guideChanged)
    // Skips the glide: the icon is in its slot from the first frame.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY guideChanged)
    Q_PROPERTY(QString name READ name NOTIFY guideChanged)
    Q_PROPERTY(QString title READ title NOTIFY guideChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY guideChanged)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY guideChanged)
    Q_PROPERTY(QString launcher READ launcher NOTIFY guideChanged)
    Q_PROPERTY(QString iconPath READ iconPath NOTIFY guideChanged)
    Q_PROPERTY(QString iconInitial READ iconInitial NOTIFY guideChanged)
    Q_PROPERTY(double iconHue READ iconHue NOTIFY guideChanged)
    // Where the gliding icon is along its way, 0 to 1; the sheet animates it.
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    // The centre of the gliding icon on the drawing for `progress`.
    Q_PROPERTY(QPointF glideCentre READ glideCentre NOTIFY progressChanged)
    Q_PROPERTY(bool landed READ landed NOTIFY landedChanged)
    Q_PROPERTY(int glideDelay READ glideDelayMs CONSTANT)
    Q_PROPERTY(int glideDuration READ glideDurationMs CONSTANT)

public:
    // The glide waits this long before it moves, then moves this long; the
    // slot lights up when `landsAfter` has passed since the sheet showed.
    static constexpr int glideDelay = 350;
    static constexpr int glideDuration = 1400;
    static constexpr int landsAfter = 1750;

    explicit DockGuideState(QObject *parent = nullptr);

    int glideDelayMs() const { return glideDelay; }
    int glideDurationMs() const { return glideDuration; }

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

    bool valid() const { return m_guide.has_value(); }
    QString name() const;
    QString title() const;
    QString explanation() const;
    QString accessibleLabel() const;
    QString launcher() const;
    QString iconPath() const;
    QString iconInitial() const;
    double iconHue() const;

    double progress() const { return m_progress; }
    void setProgress(double progress);
    QPointF glideCentre() const { return glidePoint(m_progress); }
    bool landed() const { return m_landed; }

    // The point of the glide's curve at `t`: from the icon in the
    // Applications window over the top into the free slot.
    static QPointF glidePoint(double t);

    // Runs when the sheet shows. With reduced motion the icon is in its
    // slot at once and the answer is false; otherwise the slot lights up a
    // little after the glide ends, and the answer is true: the sheet is to
    // animate `progress` now.
    Q_INVOKABLE bool begin();
    // Selects the launcher file in the file manager; the sheet stays.
    Q_INVOKABLE void showInFiles() const;

signals:
    void guideChanged();
    void reduceMotionChanged();
    void progressChanged();
    void landedChanged();

private:
    void land();

    QPointer<RegistryStore> m_store;
    std::optional<RegistryStore::DockGuide> m_guide;
    bool m_reduceMotion = false;
    double m_progress = 0;
    bool m_landed = false;
    QTimer m_landing;
};
