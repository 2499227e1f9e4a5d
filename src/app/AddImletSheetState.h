#pragma once

#include "AskAI.h"
#include "Detection.h"
#include "LinkPreviewStore.h"
#include "ProjectRecord.h"
#include "WatchTimer.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "ContentViewState.h"
#include "RegistryStore.h"

// A text cut to at most `limit` characters (grapheme clusters) at the end of
// its last whole word, with the white space and punctuation at its ends
// trimmed and "…" appended; a text that fits comes back unchanged.
QString truncatedAtWord(const QString &text, int limit);

// Every rule of the add sheet: its steps, the reading of what was dropped,
// chosen or pasted, the one-by-one reveal of what was found, the review
// form, adding the imlet, and handing a project nobody can tell how to
// start to an AI tool. The sheet's views only lay this out and call it.
//
// Reads overlap: the drop step stays usable while a folder is detected, so a
// second drop can start before the first has come back. Each read takes the
// next number of a counter, and a detection, a reveal step or a page that
// comes back for an older number is dropped, so the latest read alone
// reaches the sheet whatever order the results land in.
class AddImletSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // The main window's state, which "More Options…" opens the editor in.
    Q_PROPERTY(ContentViewState *content READ content WRITE setContent NOTIFY storeChanged)

    // "drop", "reading", "review", "unclear", "linkEntry", "asked",
    // "unavailable".
    Q_PROPERTY(QString step READ step NOTIFY stepChanged)
    // The tool of the "asked" and "unavailable" steps ("Claude", "Codex").
    Q_PROPERTY(QString stepTool READ stepTool NOTIFY stepChanged)
    // The sheet's height on this step.
    Q_PROPERTY(int sheetHeight READ sheetHeight NOTIFY stepChanged)

    // The detection under review.
    Q_PROPERTY(bool hasDetection READ hasDetection NOTIFY detectionChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY detectionChanged)
    Q_PROPERTY(QString summary READ summary WRITE setSummary NOTIFY detectionChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY detectionChanged)
    Q_PROPERTY(QString projectPath READ projectPath NOTIFY detectionChanged)
    Q_PROPERTY(QString categoryTitle READ categoryTitle NOTIFY detectionChanged)
    Q_PROPERTY(QString framework READ framework NOTIFY detectionChanged)
    Q_PROPERTY(QString expectedAddress READ expectedAddress NOTIFY detectionChanged)
    Q_PROPERTY(QVariantMap origins READ origins NOTIFY detectionChanged)
    Q_PROPERTY(QStringList findings READ findings NOTIFY detectionChanged)
    Q_PROPERTY(int shownFindings READ shownFindings NOTIFY shownFindingsChanged)
    // "existing", "newScript" or "unclear".
    Q_PROPERTY(QString launchForm READ launchForm NOTIFY detectionChanged)
    // For an existing launch: its kind ("command", "file", "url", "folder",
    // "none"), the row's label and the value it shows.
    Q_PROPERTY(QString launchKind READ launchKind NOTIFY detectionChanged)
    Q_PROPERTY(QString launchLabel READ launchLabel NOTIFY detectionChanged)
    Q_PROPERTY(QString launchValue READ launchValue NOTIFY detectionChanged)
    Q_PROPERTY(bool canChangeLaunch READ canChangeLaunch NOTIFY detectionChanged)
    // The button beside the launch row: "Change…", "Choose…" while no way
    // is set, or "" for none (a web link).
    Q_PROPERTY(QString launchButton READ launchButton NOTIFY detectionChanged)
    // The whole text of a start script the folder brought along, which
    // adding will let Imlet run; empty for one Imlet wrote and for any
    // other launch.
    Q_PROPERTY(QString adoptedScriptText READ adoptedScriptText NOTIFY detectionChanged)
    // The start command a new script will hold.
    Q_PROPERTY(QString command READ command WRITE setCommand NOTIFY detectionChanged)

    // The icon preview: the record the sheet will add, drawn as its icon.
    Q_PROPERTY(QString iconPath READ iconPath NOTIFY detectionChanged)
    Q_PROPERTY(QString iconInitial READ iconInitial NOTIFY detectionChanged)
    Q_PROPERTY(double iconHue READ iconHue NOTIFY detectionChanged)

    // Texts of the steps.
    Q_PROPERTY(QString readingSubtitle READ readingSubtitle NOTIFY detectionChanged)
    Q_PROPERTY(QString readingKind READ readingKind NOTIFY detectionChanged)
    Q_PROPERTY(QString reviewTitle READ reviewTitle NOTIFY detectionChanged)
    Q_PROPERTY(QString reviewSubtitle READ reviewSubtitle NOTIFY detectionChanged)
    Q_PROPERTY(bool isLink READ isLink NOTIFY detectionChanged)
    // The imlet already in the registry that this detection is; empty when
    // there is none.
    Q_PROPERTY(QString existingNotice READ existingNotice NOTIFY existingChanged)

    Q_PROPERTY(bool scriptInImlet READ scriptInImlet WRITE setScriptInImlet NOTIFY scriptInImletChanged)
    // The file the chosen writer will write, and the caption naming it.
    Q_PROPERTY(QString scriptName READ scriptName NOTIFY scriptInImletChanged)
    Q_PROPERTY(QString scriptCaption READ scriptCaption NOTIFY scriptInImletChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite WRITE setFavorite NOTIFY favoriteChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY detectionChanged)
    // The name is more than spaces: enough for "More Options…".
    Q_PROPERTY(bool hasName READ hasName NOTIFY detectionChanged)
    // The index of the source among the "Made with" choices, -1 for none.
    Q_PROPERTY(int sourceIndex READ sourceIndex NOTIFY detectionChanged)
    Q_PROPERTY(QStringList sourceChoices READ sourceChoices CONSTANT)

    Q_PROPERTY(QString pasteError READ pasteError NOTIFY pasteErrorChanged)
    Q_PROPERTY(QString entryText READ entryText WRITE setEntryText NOTIFY entryChanged)
    Q_PROPERTY(QString entryError READ entryError NOTIFY entryChanged)
    Q_PROPERTY(bool entryFromStart READ entryFromStart NOTIFY entryChanged)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY entryChanged)

    Q_PROPERTY(QString unclearTitle READ unclearTitle NOTIFY detectionChanged)
    Q_PROPERTY(QString unclearSubtitle READ unclearSubtitle NOTIFY detectionChanged)
    // One map per AI tool: "tool", "symbol", "title", "detail".
    Q_PROPERTY(QVariantList toolRows READ toolRows NOTIFY stepChanged)
    Q_PROPERTY(QString stepSymbol READ stepSymbol NOTIFY stepChanged)
    Q_PROPERTY(QString stepTitle READ stepTitle NOTIFY stepChanged)
    Q_PROPERTY(QString stepText READ stepText NOTIFY stepChanged)
    Q_PROPERTY(bool stepIsApp READ stepIsApp NOTIFY stepChanged)

public:
    enum class Step { asked, unavailable, drop, reading, review, unclear, linkEntry };

    // Detects the item at a path and answers once, on `context`'s thread;
    // the answer is dropped when `context` is gone by then.
    using Detector = std::function<void(const QString &path, QObject *context, std::function<void(Detection)> answer)>;
    using PageReader =
        std::function<void(const QUrl &url, QObject *context, std::function<void(std::optional<PageMeta>)> answer)>;
    // Writes the hand-off script and opens it in a terminal; false with the
    // reason in `error`.
    using ToolRunner = std::function<bool(const QString &executable, const QString &prompt, const QString &folder,
                                          const QString &scriptsParent, QString *error)>;

    static constexpr QLatin1StringView scriptInImletKey{"startScriptInImlet"};
    static const QStringList &sourceChoices();

    explicit AddImletSheetState(QObject *parent = nullptr);
    ~AddImletSheetState() override;

    // Detection on the thread pool, ProjectDetector::detect.
    static Detector backgroundDetector();
    void setDetector(Detector detector) { m_detector = std::move(detector); }
    void setPageReader(PageReader reader) { m_pageReader = std::move(reader); }
    void setTimerMaker(WatchTimerMaker maker);
    void setToolRunner(ToolRunner runner) { m_toolRunner = std::move(runner); }

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    ContentViewState *content() const { return m_content; }
    void setContent(ContentViewState *content);

    Step stepValue() const { return m_step; }
    QString step() const;
    QString stepTool() const;
    int sheetHeight() const;

    const std::optional<Detection> &detection() const { return m_detection; }
    bool hasDetection() const { return m_detection.has_value(); }
    QString name() const;
    void setName(const QString &name);
    QString summary() const;
    void setSummary(const QString &summary);
    QString source() const;
    void setSource(const QString &source);
    QString projectPath() const;
    QString categoryTitle() const;
    QString framework() const;
    QString expectedAddress() const;
    QVariantMap origins() const;
    QStringList findings() const;
    int shownFindings() const { return m_shownFindings; }
    QString launchForm() const;
    QString launchKind() const;
    QString launchLabel() const;
    QString launchValue() const;
    bool canChangeLaunch() const;
    QString launchButton() const;
    QString adoptedScriptText() const;
    QString command() const;
    void setCommand(const QString &command);
    QString iconPath() const;
    QString iconInitial() const;
    double iconHue() const;
    QUuid placeholderID() const { return m_placeholderID; }
    QString detectedName() const { return m_detectedName; }

    QString readingSubtitle() const;
    QString readingKind() const;
    QString reviewTitle() const;
    QString reviewSubtitle() const;
    bool isLink() const;
    std::optional<ProjectRecord> existingRecord() const;
    QString existingNotice() const;

    bool scriptInImlet() const;
    void setScriptInImlet(bool inImlet);
    QString scriptName() const;
    QString scriptCaption() const;
    bool isFavorite() const { return m_isFavorite; }
    void setFavorite(bool favorite);
    bool canAdd() const;
    bool hasName() const;
    int sourceIndex() const;

    QString pasteError() const { return m_pasteError; }
    QString entryText() const { return m_entryText; }
    void setEntryText(const QString &text);
    QString entryError() const { return m_entryError; }
    bool entryFromStart() const { return m_entryFromStart; }
    bool canContinue() const;

    QString unclearTitle() const;
    QString unclearSubtitle() const;
    QVariantList toolRows() const;
    QString stepSymbol() const;
    QString stepTitle() const;
    QString stepText() const;
    bool stepIsApp() const;

    // The sheet came up: reads the item dropped on the window, if any.
    Q_INVOKABLE void appear(const QUrl &initialURL);
    // A folder or file (a file URL); any other URL is read as a link.
    Q_INVOKABLE void loadURL(const QUrl &url);
    Q_INVOKABLE void loadLinkText(const QString &text);
    // A drop on the drop zone: the first URL, else the text. False when
    // there was nothing to take.
    Q_INVOKABLE bool handleDrop(const QList<QUrl> &urls, const QString &text);
    Q_INVOKABLE void pasteLink();
    // A file picked for the launch ("You tell us", "Change…", "Choose…").
    Q_INVOKABLE void chooseLaunchTarget(const QUrl &file);
    // Writes the start script and saves the record; true when the sheet
    // may close.
    Q_INVOKABLE bool add();
    // Saves the record without a script and opens the editor on it.
    Q_INVOKABLE bool moreOptions();
    // "Open It": selects the imlet that is already there.
    Q_INVOKABLE void openExisting();
    Q_INVOKABLE void backFromReview();
    Q_INVOKABLE void changeLink();
    Q_INVOKABLE void continueWithLink();
    Q_INVOKABLE void backFromLinkEntry();
    Q_INVOKABLE void ask(const QString &tool);
    Q_INVOKABLE void addWithoutStarting();
    Q_INVOKABLE void backToUnclear();
    // The folder the launch chooser starts in.
    Q_INVOKABLE QUrl projectFolderURL() const;

    // The record "Add Imlet" would save, with the script written when
    // `writeScript`; nothing with the reason in the store's error message.
    std::optional<ProjectRecord> makeRecord(bool writeScript);

signals:
    void storeChanged();
    void stepChanged();
    void detectionChanged();
    void shownFindingsChanged();
    void existingChanged();
    void scriptInImletChanged();
    void favoriteChanged();
    void pasteErrorChanged();
    void entryChanged();
    // The imlet was added (or was already there); the sheet closes.
    void added(const QString &id);

private:
    struct ToolStep {
        AskAI::Tool tool = AskAI::Tool::claude;
        AskAI::Route route;
    };

    void setStep(Step step);
    void setPasteError(const QString &error);
    void revealFindings(const Detection &detection, quint64 read);
    void revealNext(quint64 read);
    void readLink(const QString &text, quint64 read);
    void changeDetection(const std::function<void(Detection &)> &change);
    AskAI::Route routeFor(AskAI::Tool tool) const;
    EnvironmentMap environment() const;
    QString terminalName() const;
    QString homeShortened(const QString &path) const;

    QPointer<RegistryStore> m_store;
    QPointer<ContentViewState> m_content;
    Detector m_detector;
    PageReader m_pageReader;
    ToolRunner m_toolRunner;
    std::unique_ptr<WatchTimer> m_revealTimer;

    Step m_step = Step::drop;
    ToolStep m_toolStep;
    std::optional<Detection> m_detection;
    int m_shownFindings = 0;
    QString m_pasteError;
    bool m_isFavorite = false;
    QUuid m_placeholderID = QUuid::createUuid();
    QString m_entryText;
    QString m_entryError;
    bool m_entryFromStart = false;
    QString m_detectedName;
    // The number of the latest read; see the class comment.
    quint64 m_read = 0;
    // Where the running reveal stands.
    quint64 m_revealRead = 0;
    int m_revealIndex = 0;
};
