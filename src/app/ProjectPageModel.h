#pragma once

#include "EnvCheck.h"
#include "OutsideRun.h"
#include "ProjectDetailState.h"
#include "ProjectRecord.h"
#include "RunState.h"
#include "WatchTimer.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class ManagedRun;
class RegistryStore;

// The rules of an imlet's Overview tab: how the column lays itself out at
// its measured width, which banners it shows and what they say, the status
// tiles, the information fields, the session card, and the watch that
// notices another program sitting on the port a stopped imlet will ask for.
// The view binds to it and calls it; it reads the page's state and the
// store and writes only the page's tab and the store's port conflict.
class ProjectPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ProjectDetailState *pageState READ pageState WRITE setPageState NOTIFY pageStateChanged)
    // The column's full width as measured; 0 until it has been.
    Q_PROPERTY(double pageWidth READ pageWidth WRITE setPageWidth NOTIFY pageWidthChanged)
    Q_PROPERTY(bool showFullDescription READ showFullDescription WRITE setShowFullDescription NOTIFY
                   showFullDescriptionChanged)
    // The port watch samples only while the tab is on screen.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

    // Every value below follows the page, the store and the 30-second tick;
    // those that also follow the width and the More button say so with
    // layoutChanged alone, so resizing leaves the rest of the tab as it is.
    Q_PROPERTY(bool narrow READ narrow NOTIFY layoutChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY layoutChanged)
    Q_PROPERTY(double columnMaxWidth READ columnMaxWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool showsPreview READ showsPreview NOTIFY changed)
    Q_PROPERTY(bool showsTiles READ showsTiles NOTIFY changed)
    Q_PROPERTY(bool hasActivity READ hasActivity NOTIFY changed)

    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool descriptionCollapsed READ descriptionCollapsed NOTIFY layoutChanged)
    Q_PROPERTY(bool showsMoreButton READ showsMoreButton NOTIFY layoutChanged)

    Q_PROPERTY(bool folderMissing READ folderMissing NOTIFY changed)
    Q_PROPERTY(QString folderMissingText READ folderMissingText NOTIFY changed)
    Q_PROPERTY(bool outsideShown READ outsideShown NOTIFY changed)
    Q_PROPERTY(QString outsideText READ outsideText NOTIFY changed)
    Q_PROPERTY(bool failureShown READ failureShown NOTIFY changed)
    Q_PROPERTY(QString failureReason READ failureReason NOTIFY changed)
    // The environment-file hint of a failed run; empty when there is none.
    Q_PROPERTY(QString envHint READ envHint NOTIFY changed)
    Q_PROPERTY(QString envHelp READ envHelp NOTIFY changed)
    Q_PROPERTY(bool sendErrorShown READ sendErrorShown NOTIFY changed)
    Q_PROPERTY(bool canResume READ canResume NOTIFY changed)

    // The text of each tile shown, by its title; a tile not shown has no
    // entry. The view keeps its tiles in place, so the port editor opened
    // under the port tile stays open while the texts change.
    Q_PROPERTY(QVariantMap tileTexts READ tileTexts NOTIFY changed)
    Q_PROPERTY(int runState READ runStateNumber NOTIFY changed)
    // Each a map: icon, title, value, copies and reveals (undefined when
    // there is nothing to copy or show), plainValue.
    Q_PROPERTY(QVariantList infoFields READ infoFieldsForQml NOTIFY changed)

    Q_PROPERTY(bool hasSessionCard READ hasSessionCard NOTIFY changed)
    Q_PROPERTY(QString sessionWhen READ sessionWhen NOTIFY changed)
    Q_PROPERTY(QString sessionSummary READ sessionSummary NOTIFY changed)
    Q_PROPERTY(QString sessionDetail READ sessionDetail NOTIFY changed)

    // "app", "document" or "link": which preview shows. For a start
    // script, the address its preview names while it runs; empty otherwise.
    Q_PROPERTY(QString previewKind READ previewKind NOTIFY changed)
    Q_PROPERTY(QUrl previewAddress READ previewAddress NOTIFY changed)

    // The warning under the tiles: "Port <n> is in use by <holder>".
    Q_PROPERTY(bool clashShown READ clashShown NOTIFY changed)
    Q_PROPERTY(QString clashText READ clashText NOTIFY changed)

public:
    // Who other than the imlet holds a port; the store's description by
    // default.
    using HolderLookup = std::function<std::optional<QString>(int port, const QUuid &id)>;
    using Clock = std::function<QDateTime()>;

    struct PortClash {
        int port = 0;
        QString holder;
        bool operator==(const PortClash &) const = default;
    };

    // What the tiles need to know of the imlet's run.
    struct RunFacts {
        bool hasRun = false;
        bool isRunning = false;
        RunState state = RunState::stopped;
        QDateTime startedAt;
        std::optional<int> exitStatus;
        QList<int> listeningPorts;
        std::optional<int> detectedPort;
        int processGroup = 0;
    };

    struct Tile {
        QString kind; // "status", "port" or "text"
        QString title;
        QString text;
        bool mono = false;
        bool operator==(const Tile &) const = default;
    };

    struct InfoField {
        QString icon;
        QString title;
        QString value;
        std::optional<QString> copies;
        std::optional<QString> reveals;
        bool plainValue = false;
        bool operator==(const InfoField &) const = default;
    };

    // Widths from here on are narrow, from there on wide.
    static constexpr double narrowBelow = 640;
    static constexpr double wideFrom = 1000;
    // Summaries longer than this collapse on a narrow page.
    static constexpr int summaryLimit = 70;
    static constexpr int clashInterval = 5000;
    static constexpr int refreshInterval = 30000;

    explicit ProjectPageModel(QObject *parent = nullptr);

    ProjectDetailState *pageState() const { return m_page; }
    void setPageState(ProjectDetailState *state);
    double pageWidth() const { return m_pageWidth; }
    void setPageWidth(double width);
    bool showFullDescription() const { return m_showFullDescription; }
    void setShowFullDescription(bool show);
    bool active() const { return m_active; }
    void setActive(bool active);
    void setHolderLookup(HolderLookup lookup);
    // What the tiles' "now" is read from at each refresh; the system clock
    // unless set.
    void setClock(Clock clock);
    // Where the 30-second refresh and the 5-second port watch get their
    // timers: QTimers, or a test's clock.
    void setTimerMaker(const WatchTimerMaker &maker);

    // The rules, on plain values.
    static bool isNarrow(double width);
    static bool isWide(double width, bool hasSession, bool hasActivity);
    static bool collapses(const QString &summary);
    static QString statusText(const RunFacts &run, const QDateTime &now);
    static QString portText(const RunFacts &run, std::optional<int> preferredPort, std::optional<int> rememberedPort);
    static QList<Tile> tiles(const ProjectRecord &record, const RunFacts &run, const QString &branch,
                             std::optional<int> rememberedPort, const QDateTime &now);
    static QList<InfoField> infoFields(const ProjectRecord &record);
    static QString folderMissingText(const QString &projectPath);
    static QString outsideText(const OutsideRun &run);
    static QString sessionDetail(const SessionEntry &session);
    static RunFacts facts(const ManagedRun *run, bool isRunning);
    // The watch's task key: a change of it starts the watch afresh.
    static QString clashKey(const ProjectRecord &record, bool isRunning);

    bool narrow() const { return isNarrow(m_pageWidth); }
    bool wide() const;
    double columnMaxWidth() const { return wide() ? 1100 : 760; }
    bool showsPreview() const;
    bool showsTiles() const;
    // Sharing's viewers and notes come with the activity card; until then
    // nobody has looked.
    bool hasActivity() const { return false; }

    QString summary() const;
    bool descriptionCollapsed() const;
    bool showsMoreButton() const;

    bool folderMissing() const;
    QString folderMissingText() const;
    bool outsideShown() const;
    QString outsideText() const;
    bool failureShown() const;
    QString failureReason() const;
    QString envHint() const;
    QString envHelp() const;
    bool sendErrorShown() const;
    bool canResume() const;

    QList<Tile> tiles() const;
    QVariantMap tileTexts() const;
    int runStateNumber() const;
    QList<InfoField> infoFields() const;
    QVariantList infoFieldsForQml() const;

    bool hasSessionCard() const;
    QString sessionWhen() const;
    QString sessionSummary() const;
    QString sessionDetail() const;

    QString previewKind() const;
    QUrl previewAddress() const;

    const std::optional<PortClash> &portClash() const { return m_portClash; }
    bool clashShown() const;
    QString clashText() const;
    QString currentClashKey() const { return m_clashKey; }

    Q_INVOKABLE void toggleDescription();
    // The page's own actions that no other state takes: a web address in
    // the browser, and the imlet's app-menu launcher with its guide.
    Q_INVOKABLE void openURL(const QUrl &url);
    Q_INVOKABLE void addToAppMenu();
    Q_INVOKABLE void relink();
    Q_INVOKABLE void openOutside();
    Q_INVOKABLE void stopOutside(bool thenStart);
    Q_INVOKABLE void showOutput();
    Q_INVOKABLE void showSessions();
    // Hands the store the conflict as it stands now; none, and no sheet,
    // once it has gone.
    Q_INVOKABLE void reviewPortClash();
    // One sample of the port watch, as its timer takes them.
    void checkPortClash();

signals:
    void pageStateChanged();
    void pageWidthChanged();
    void showFullDescriptionChanged();
    void activeChanged();
    void changed();
    void layoutChanged();
    // Only when the watch found a different clash, or that it has gone.
    void portClashChanged();

private:
    std::optional<ProjectRecord> record() const;
    RegistryStore *store() const;
    ManagedRun *run() const;
    bool isRunning() const;
    std::optional<OutsideRun> outsideRun() const;
    void refresh();
    void followStore();
    void restartWatch();

    QPointer<ProjectDetailState> m_page;
    double m_pageWidth = 0;
    bool m_showFullDescription = false;
    bool m_active = true;
    QDateTime m_now;
    Clock m_clock;
    HolderLookup m_holderLookup;
    std::unique_ptr<WatchTimer> m_refresh;
    std::unique_ptr<WatchTimer> m_watch;
    QString m_clashKey;
    std::optional<PortClash> m_portClash;
    std::optional<EnvCheck::Report> m_envReport;
    QPointer<RegistryStore> m_store;
};
