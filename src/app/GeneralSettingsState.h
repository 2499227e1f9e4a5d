#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>

class Defaults;
class GalleryLayout;

// What the General page of the settings shows and changes. Every choice is
// read from the settings file at each call, so a change made elsewhere (the
// tray's switch, a quit alert's "Remember my choice") shows at once; every
// change is written at once. "Open at login" is the autostart entry itself,
// read again after each change and whenever the page shows.
class GeneralSettingsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool openAtLogin READ openAtLogin NOTIFY loginChanged)
    // The refusal of the last login change; empty after a success.
    Q_PROPERTY(QString loginError READ loginError NOTIFY loginChanged)
    Q_PROPERTY(bool showMenuBarIcon READ showMenuBarIcon WRITE setShowMenuBarIcon NOTIFY valuesChanged)
    Q_PROPERTY(bool notifyOnFailure READ notifyOnFailure WRITE setNotifyOnFailure NOTIFY valuesChanged)
    Q_PROPERTY(bool keepAwakeWhileRunning READ keepAwakeWhileRunning WRITE setKeepAwakeWhileRunning NOTIFY
                   valuesChanged)
    Q_PROPERTY(bool showPreviews READ showPreviews WRITE setShowPreviews NOTIFY valuesChanged)
    // Each picker's entries as {value, title}, and where the stored value
    // stands among them (-1 for one they do not list).
    Q_PROPERTY(QVariantList quitBehaviors READ quitBehaviors CONSTANT)
    Q_PROPERTY(int quitBehaviorIndex READ quitBehaviorIndex NOTIFY valuesChanged)
    Q_PROPERTY(QVariantList galleryViews READ galleryViews CONSTANT)
    Q_PROPERTY(int galleryViewIndex READ galleryViewIndex NOTIFY valuesChanged)
    Q_PROPERTY(QVariantList outputModes READ outputModes CONSTANT)
    Q_PROPERTY(int outputModeIndex READ outputModeIndex NOTIFY valuesChanged)
    Q_PROPERTY(QVariantList appearances READ appearances CONSTANT)
    Q_PROPERTY(int appearanceIndex READ appearanceIndex NOTIFY valuesChanged)
    Q_PROPERTY(QString supportAddress READ supportAddress CONSTANT)
    // The updates section, while this build carries one; empty otherwise.
    Q_PROPERTY(QUrl updatesSection READ updatesSection CONSTANT)
    Q_PROPERTY(bool hasUpdatesSection READ hasUpdatesSection CONSTANT)

public:
    static constexpr QLatin1StringView showMenuBarIconKey{"showMenuBarIcon"};
    static constexpr QLatin1StringView notifyOnFailureKey{"notifyOnFailure"};
    static constexpr QLatin1StringView keepAwakeKey{"keepAwakeWhileRunning"};
    static constexpr QLatin1StringView showPreviewsKey{"showPreviews"};
    static constexpr QLatin1StringView outputModeKey{"outputMode"};
    static constexpr QLatin1StringView appearanceKey{"appearance"};
    static constexpr QLatin1StringView galleryViewKey{"galleryViewMode"};

    // "The system didn't allow this change. …"
    static QString loginRefusedText();

    // Whether the desktop shows a tray; without one "Keep them running in the
    // background" would leave nothing on screen, so it is not offered. The
    // application sets it once the tray is known; until then Qt's own
    // answer is used.
    static void setTrayCheck(std::function<bool()> check);

    explicit GeneralSettingsState(QObject *parent = nullptr);
    ~GeneralSettingsState() override;

    bool openAtLogin() const { return m_openAtLogin; }
    QString loginError() const { return m_loginError; }
    // Turns the autostart entry on or off, then reads what the file system
    // holds.
    Q_INVOKABLE void setOpenAtLogin(bool on);
    Q_INVOKABLE void refreshLogin();

    bool showMenuBarIcon() const;
    void setShowMenuBarIcon(bool on);
    bool notifyOnFailure() const;
    void setNotifyOnFailure(bool on);
    bool keepAwakeWhileRunning() const;
    void setKeepAwakeWhileRunning(bool on);
    bool showPreviews() const;
    void setShowPreviews(bool on);

    QVariantList quitBehaviors() const;
    int quitBehaviorIndex() const;
    Q_INVOKABLE void setQuitBehavior(const QString &value);
    static QVariantList galleryViews();
    int galleryViewIndex() const;
    Q_INVOKABLE void setGalleryView(const QString &value);
    static QVariantList outputModes();
    int outputModeIndex() const;
    Q_INVOKABLE void setOutputMode(const QString &value);
    static QVariantList appearances();
    int appearanceIndex() const;
    Q_INVOKABLE void setAppearance(const QString &value);

    static QString supportAddress();
    // The message "Contact Support…" composes; a missing version or build
    // is written "?".
    static QUrl supportMail(const QString &version, const QString &build);
    Q_INVOKABLE void contactSupport() const;

    static QUrl updatesSection();
    static bool hasUpdatesSection() { return !updatesSection().isEmpty(); }

signals:
    void loginChanged();
    void valuesChanged();

private:
    Defaults &m_defaults;
    GalleryLayout *m_gallery;
    bool m_openAtLogin = false;
    QString m_loginError;
};
