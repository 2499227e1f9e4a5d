#pragma once

#include "UpdateFeed.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// One line of release notes as the update window shows it.
struct ReleaseNoteLine {
    QString text;
    bool isHeading = false;
    bool operator==(const ReleaseNoteLine &) const = default;
};

// Release notes (HTML) turned into plain lines: headings, list items with a
// bullet, line breaks and paragraph ends; every other tag dropped and the
// common entities read.
QList<ReleaseNoteLine> releaseNotesText(const QString &html);

// The state of the update window: which screen shows, with what texts, and
// the actions its buttons run. The driver sets it; the window only draws it
// and calls primary(), secondary() and skip().
class UpdateModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The update window's driver makes it")

    Q_PROPERTY(QString screen READ screenName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // -1: an indeterminate bar; 0…1: a bar at that fraction; -2: no bar.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(bool hasNotes READ hasNotes NOTIFY changed)
    // {text, heading, bullet} per line.
    Q_PROPERTY(QVariantList noteLines READ noteLines NOTIFY changed)
    Q_PROPERTY(bool showsSwitch READ showsSwitch NOTIFY changed)
    Q_PROPERTY(bool autoInstall READ autoInstall WRITE setAutoInstall NOTIFY changed)
    // The buttons: an empty title means the button is not there.
    Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY changed)
    Q_PROPERTY(QString secondaryTitle READ secondaryTitle NOTIFY changed)
    Q_PROPERTY(bool showsSkip READ showsSkip NOTIFY changed)
    Q_PROPERTY(bool showsLearnMore READ showsLearnMore NOTIFY changed)

public:
    enum class Screen {
        found,
        downloading,
        checking,
        extracting,
        readyToInstall,
        installing,
    };

    UpdateModel(QString currentVersion, QString currentBuild, QObject *parent = nullptr);

    // Pure texts, kept here so the rules are tested without a window.
    static QString foundTitle(const UpdateItem &item, bool ready, const QString &currentVersion);
    static QString foundSubtitle(const UpdateItem &item, const QString &currentVersion, const QString &currentBuild);
    static QString downloadText(quint64 received, quint64 expected);

    Screen screen() const { return m_screen; }
    const std::optional<UpdateItem> &item() const { return m_item; }
    bool ready() const { return m_ready; }
    void show(Screen screen, std::optional<UpdateItem> item = std::nullopt, bool ready = false);

    quint64 expected() const { return m_expected; }
    quint64 received() const { return m_received; }
    std::optional<double> extraction() const { return m_extraction; }
    void setExpected(quint64 bytes);
    void addReceived(quint64 bytes);
    void setExtraction(std::optional<double> fraction);
    void resetProgress();

    bool autoInstall() const { return m_autoInstall; }
    void setAutoInstall(bool on);
    // Whether the found screen's switch is there (an updater to set).
    void setHasUpdater(bool has);
    // Called with the new value when the user flips the switch.
    std::function<void(bool)> autoInstallWritten;

    std::function<void()> primaryAction = [] {};
    std::function<void()> secondaryAction = [] {};
    std::function<void()> skipAction = [] {};
    Q_INVOKABLE void primary() { primaryAction(); }
    Q_INVOKABLE void secondary() { secondaryAction(); }
    Q_INVOKABLE void skip() { skipAction(); }
    Q_INVOKABLE void learnMore();
    Q_INVOKABLE void userSetAutoInstall(bool on);

    QString screenName() const;
    QString title() const;
    QString subtitle() const;
    double progress() const;
    QString progressText() const;
    bool hasNotes() const;
    QVariantList noteLines() const;
    bool showsSwitch() const;
    QString primaryTitle() const;
    QString secondaryTitle() const;
    bool showsSkip() const;
    bool showsLearnMore() const;

signals:
    void changed();
    void learnMoreRequested(const QUrl &address);

private:
    QString m_currentVersion;
    QString m_currentBuild;
    Screen m_screen = Screen::checking;
    std::optional<UpdateItem> m_item;
    bool m_ready = false;
    quint64 m_expected = 0;
    quint64 m_received = 0;
    std::optional<double> m_extraction;
    bool m_autoInstall = false;
    bool m_hasUpdater = false;
};
