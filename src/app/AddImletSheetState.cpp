/*
 * Holds the state behind the sheet that adds an imlet: a dropped folder or a web link is read into
 * one Detection, its findings are shown one by one, and the user then reviews it and saves it as a
 * ProjectRecord. Most texts are worked out on demand from m_detection, m_step and m_store, and the
 * change signals tell the view to ask again. m_read numbers the reads; a detection, a reveal step
 * or a page answer that carries an older number is dropped. The folder detector, page reader, tool
 * runner and timer are held as replaceable members. Edits to the detection go through
 * changeDetection(), and saving goes through makeRecord() and the store.
 */
#include "AddImletSheetState.h"

#include "AskAITerminal.h"
#include "Clipboard.h"
#include "ExternalApps.h"
#include "ImletCategory.h"
#include "ProjectDetector.h"
#include "QtWatchTimer.h"
#include "SpaceTrim.h"
#include "StartScripts.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "XdgPaths.h"

#include "Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// A script read whole for the review is cut here: a start script is a few
// lines, and what is beyond this is not one the user could read anyway.
constexpr qint64 maxShownScript = 64 * 1024;
// adoptedScriptText() looks for this at the start of a script's second line, to tell a script
// Imlet wrote from one the project brought along.
const QString imletMarker = QStringLiteral("# Created by Imlet");

// isPunct() covers dashes, quotes, brackets and stops but not symbols, so a trailing "+" or "$"
// stays in a truncated text.
bool isPunctuationOrSpace(QChar c)
{
    return c.isSpace() || c.isPunct();
}

// Drops characters from both ends while `drop` says so and leaves the middle alone. The second
// loop stops at `start`, so a text made up only of dropped characters gives an empty string.
QString trimmedOf(const QString &text, bool (*drop)(QChar))
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && drop(text.at(start)))
        ++start;
    while (end > start && drop(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The position after each grapheme cluster of `text`.
QList<qsizetype> clusterEnds(const QString &text)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary() returns -1 past the end, which ends the loop; an empty text therefore gives
    // an empty list. The positions are QChar indexes, so they can be passed straight to left() and
    // at().
    while (finder.toNextBoundary() > 0)
        ends << finder.position();
    return ends;
}

QString toolSymbol(AskAI::Tool tool)
{
    return tool == AskAI::Tool::claude ? QStringLiteral("sparkle")
                                       : QStringLiteral("chevron.left.forwardslash.chevron.right");
}

}

// Cuts `text` to at most `limit` grapheme clusters, steps back to a word's end and adds an
// ellipsis on top of the limit. "Hello big world" with limit 8 is first cut to "Hello bi"; the cut
// falls inside a word, so it goes back to the last space and gives "Hello…". With limit 9 the next
// character is a space, so "Hello big…" keeps its last word.
QString truncatedAtWord(const QString &text, int limit)
{
    const QList<qsizetype> ends = clusterEnds(text);
    // The count is in clusters, not QChars, so an emoji or a letter with a combining accent counts
    // as one and is not split by the cut.
    if (ends.size() <= limit)
        return text;
    const qsizetype cut = limit > 0 ? ends.at(limit - 1) : 0;
    QString kept = text.left(cut);
    // A space right after the cut means the last word is whole. For a limit of zero or more, `cut`
    // lies before the end of the text here, because there are more clusters than the limit.
    if (!text.at(cut).isSpace()) {
        const qsizetype lastSpace = [&] {
            for (qsizetype i = kept.size() - 1; i >= 0; --i)
                if (kept.at(i).isSpace())
                    return i;
            return qsizetype(-1);
        }();
        // A single word longer than the limit has no space to go back to and is cut in its middle.
        if (lastSpace >= 0)
            kept = kept.left(lastSpace);
    }
    // Trailing commas, dashes and spaces go before the ellipsis is added, so "Fast, small" cut
    // after the comma reads "Fast…" and not "Fast,…".
    return trimmedOf(kept, isPunctuationOrSpace) + QStringLiteral("…");
}

// The order matters: sourceIndex() returns a position in this list.
const QStringList &AddImletSheetState::sourceChoices()
{
    static const QStringList choices{"Claude Code", "Codex", "Claude", "ChatGPT", "Other"};
    return choices;
}

AddImletSheetState::AddImletSheetState(QObject *parent)
    : QObject(parent)
    , m_detector(backgroundDetector())
    , m_pageReader([](const QUrl &url, QObject *context, std::function<void(std::optional<PageMeta>)> answer) {
        LinkPreviewStore::shared().pageMeta(url, context, std::move(answer));
    })
    , m_toolRunner([this](const QString &executable, const QString &prompt, const QString &folder,
                          const QString &scriptsParent, QString *error) {
        // The store is looked up when a tool is run, not when this is built, because setStore() is
        // called only after the constructor. Without a store no terminal is named.
        const auto terminal = m_store ? m_store->sessionTerminal() : std::nullopt;
        return AskAI::run(executable, prompt, folder, scriptsParent, terminal, error);
    })
{
    setTimerMaker(QtWatchTimer::maker());
    // The choice of where scripts go lives in Defaults, not in this object, so a change made
    // elsewhere has to be passed on for the caption and the file name to follow.
    connect(&Defaults::shared(), &Defaults::valueChanged, this, [this](const QString &key) {
        if (key == scriptInImletKey)
            emit scriptInImletChanged();
    });
}

AddImletSheetState::~AddImletSheetState() = default;

// Gives a detector that works on a pool thread and answers on the main thread. The caller goes on
// at once and must check on the answer's arrival that it is still wanted, as revealFindings() does
// with the read number.
AddImletSheetState::Detector AddImletSheetState::backgroundDetector()
{
    return [](const QString &path, QObject *context, std::function<void(Detection)> answer) {
        QPointer<QObject> guard(context);
        // Nothing waits on the future: the answer goes to the main thread,
        // where a sheet closed meanwhile is seen to be gone and the
        // detection just runs out.
        (void)QtConcurrent::run([path, guard, answer = std::move(answer)] {
            Detection detection = ProjectDetector::detect(path);
            // The call is posted to the application object and not to `context`, which may be
            // destroyed while the worker runs. The guard is tested on the main thread, right
            // before the answer is given.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, answer, detection = std::move(detection)] {
                    if (guard)
                        answer(detection);
                },
                Qt::QueuedConnection);
        });
    };
}

void AddImletSheetState::setTimerMaker(WatchTimerMaker maker)
{
    m_revealTimer = maker();
    // The callback takes m_revealRead at the moment it fires, so one callback serves each reveal
    // in turn; revealNext() then checks that number against m_read.
    m_revealTimer->setCallback([this] { revealNext(m_revealRead); });
}

// Takes a null store too; the methods that need one then return early or fall back. The old store
// is disconnected first, so that its project changes no longer reach this sheet.
void AddImletSheetState::setStore(RegistryStore *store)
{
    if (store == m_store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        connect(m_store, &RegistryStore::projectsChanged, this, &AddImletSheetState::existingChanged);
    }
    emit storeChanged();
    emit existingChanged();
    // stepText() names the terminal through the store, so the step's texts can change with it
    // although the step does not.
    emit stepChanged();
}

void AddImletSheetState::setContent(ContentViewState *content)
{
    if (content == m_content)
        return;
    m_content = content;
    emit storeChanged();
}

// Steps.

QString AddImletSheetState::step() const
{
    switch (m_step) {
    case Step::asked:
        return QStringLiteral("asked");
    case Step::unavailable:
        return QStringLiteral("unavailable");
    case Step::drop:
        return QStringLiteral("drop");
    case Step::reading:
        return QStringLiteral("reading");
    case Step::review:
        return QStringLiteral("review");
    case Step::unclear:
        return QStringLiteral("unclear");
    case Step::linkEntry:
        return QStringLiteral("linkEntry");
    }
    return {};
}

// m_toolStep keeps its last value after the user goes back, so the tool is given only in the two
// steps that are about it.
QString AddImletSheetState::stepTool() const
{
    if (m_step != Step::asked && m_step != Step::unavailable)
        return {};
    return AskAI::rawValue(m_toolStep.tool);
}

int AddImletSheetState::sheetHeight() const
{
    if (m_step == Step::drop)
        return m_pasteError.isEmpty() ? 420 : 440;
    return 500;
}

void AddImletSheetState::setStep(Step step)
{
    // Asked and unavailable are announced even when the step stays the same, since m_toolStep may
    // hold another tool by then. Callers set m_toolStep before they come here, because the texts
    // are read from it.
    if (step == m_step && step != Step::asked && step != Step::unavailable)
        return;
    m_step = step;
    emit stepChanged();
}

void AddImletSheetState::setPasteError(const QString &error)
{
    if (error == m_pasteError)
        return;
    m_pasteError = error;
    emit pasteErrorChanged();
    // sheetHeight() grows from 420 to 440 on the drop step while there is an error, and it follows
    // the step's signal.
    emit stepChanged();
}

// The detection.

void AddImletSheetState::changeDetection(const std::function<void(Detection &)> &change)
{
    if (!m_detection)
        return;
    // The change is made on a copy and compared, so writing back the value a field already has
    // emits nothing. A field bound both ways would otherwise set off signals for no change.
    Detection changed = *m_detection;
    change(changed);
    if (changed == *m_detection)
        return;
    m_detection = std::move(changed);
    emit detectionChanged();
    // An edit can touch what other properties are built from: the launch target decides whether
    // the imlet exists already, and the name is part of the script's file name.
    emit existingChanged();
    emit scriptInImletChanged();
}

QString AddImletSheetState::name() const
{
    return m_detection ? m_detection->name : QString();
}

void AddImletSheetState::setName(const QString &name)
{
    changeDetection([&](Detection &d) { d.name = name; });
}

QString AddImletSheetState::summary() const
{
    return m_detection ? m_detection->summary : QString();
}

void AddImletSheetState::setSummary(const QString &summary)
{
    changeDetection([&](Detection &d) { d.summary = summary; });
}

QString AddImletSheetState::source() const
{
    return m_detection ? m_detection->source : QString();
}

void AddImletSheetState::setSource(const QString &source)
{
    changeDetection([&](Detection &d) { d.source = source; });
}

QString AddImletSheetState::projectPath() const
{
    return m_detection ? m_detection->projectPath : QString();
}

QString AddImletSheetState::categoryTitle() const
{
    return m_detection ? title(m_detection->category) : QString();
}

QString AddImletSheetState::framework() const
{
    return m_detection ? m_detection->framework.value_or(QString()) : QString();
}

QString AddImletSheetState::expectedAddress() const
{
    return m_detection ? m_detection->expectedAddress.value_or(QString()) : QString();
}

QVariantMap AddImletSheetState::origins() const
{
    QVariantMap map;
    if (m_detection)
        for (auto it = m_detection->origins.cbegin(); it != m_detection->origins.cend(); ++it)
            map.insert(it.key(), it.value());
    return map;
}

QStringList AddImletSheetState::findings() const
{
    return m_detection ? m_detection->findings : QStringList();
}

QString AddImletSheetState::launchForm() const
{
    if (!m_detection)
        return {};
    switch (m_detection->launch.kind) {
    case Detection::Launch::Kind::existing:
        return QStringLiteral("existing");
    case Detection::Launch::Kind::newScript:
        return QStringLiteral("newScript");
    case Detection::Launch::Kind::unclear:
        return QStringLiteral("unclear");
    }
    return {};
}

// launchForm() tells which of the three cases holds; this tells what an existing launch is, and is
// empty for the other two.
QString AddImletSheetState::launchKind() const
{
    if (!m_detection || m_detection->launch.kind != Detection::Launch::Kind::existing)
        return {};
    return rawValue(m_detection->launch.action.kind);
}

QString AddImletSheetState::launchLabel() const
{
    return launchKind() == QLatin1String("url") ? QStringLiteral("Opens") : QStringLiteral("Starts with");
}

// An address is shown whole, a file by its name alone: "/srv/app/run.sh" reads "run.sh". A new
// script gives nothing here, as its text is in command().
QString AddImletSheetState::launchValue() const
{
    if (!m_detection)
        return {};
    if (m_detection->launch.kind == Detection::Launch::Kind::unclear)
        return QStringLiteral("Not set");
    if (m_detection->launch.kind != Detection::Launch::Kind::existing)
        return {};
    const LaunchAction &action = m_detection->launch.action;
    if (action.kind == LaunchKind::url)
        return action.target;
    return QFileInfo(action.target).fileName();
}

bool AddImletSheetState::canChangeLaunch() const
{
    return m_detection && m_detection->launch.kind == Detection::Launch::Kind::existing
           && m_detection->launch.action.kind != LaunchKind::url;
}

// An unclear launch offers a first choice and an existing file or command a change. A link and a
// new script get no button, which the empty text stands for.
QString AddImletSheetState::launchButton() const
{
    if (m_detection && m_detection->launch.kind == Detection::Launch::Kind::unclear)
        return QStringLiteral("Choose…");
    return canChangeLaunch() ? QStringLiteral("Change…") : QString();
}

// Gives the text of a command script that was found rather than written by Imlet, so that the user
// can read what will be run. It is empty for other launches, for a file that can't be opened and
// for a script with Imlet's marker. The file is read again on each call.
QString AddImletSheetState::adoptedScriptText() const
{
    if (!m_detection || m_detection->launch.kind != Detection::Launch::Kind::existing
        || m_detection->launch.action.kind != LaunchKind::command)
        return {};
    QFile file(XdgPaths::expandTilde(m_detection->launch.action.target));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.read(maxShownScript));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The marker counts only on the second line; a script that mentions it further down is still
    // shown.
    if (lines.size() > 1 && lines.at(1).startsWith(imletMarker))
        return {};
    return text;
}

QString AddImletSheetState::command() const
{
    return m_detection ? m_detection->launch.command() : QString();
}

void AddImletSheetState::setCommand(const QString &command)
{
    // Without this check, a text field that reports its value in another state would replace an
    // existing or unclear launch with a new script.
    if (!m_detection || m_detection->launch.kind != Detection::Launch::Kind::newScript)
        return;
    changeDetection([&](Detection &d) { d.launch = Detection::Launch::newScript(command); });
}

QString AddImletSheetState::iconPath() const
{
    return m_detection ? m_detection->iconPath.value_or(QString()) : QString();
}

// Asks a throwaway record for its initial, as iconHue() does for its colour. It carries
// m_placeholderID, the id makeRecord() gives the saved record, so both start from the same id.
QString AddImletSheetState::iconInitial() const
{
    ProjectRecord preview;
    preview.id = m_placeholderID;
    preview.name = m_detection ? m_detection->name : QStringLiteral("?");
    return preview.initial();
}

double AddImletSheetState::iconHue() const
{
    ProjectRecord preview;
    preview.id = m_placeholderID;
    preview.name = m_detection ? m_detection->name : QStringLiteral("?");
    return preview.hue();
}

QString AddImletSheetState::homeShortened(const QString &path) const
{
    QString shown = path;
    const QString home = QDir::homePath();
    // With "/" as home each slash would be replaced and "/srv/app" would read "~srv~app"; an empty
    // home would match between all characters.
    if (!home.isEmpty() && home != QLatin1String("/"))
        shown.replace(home, QStringLiteral("~"));
    return shown;
}

// The project folder comes first, then a link's host; the stock text is left for a link without a
// host and for anything else that has no folder.
QString AddImletSheetState::readingSubtitle() const
{
    if (!m_detection)
        return {};
    if (!m_detection->projectPath.isEmpty())
        return homeShortened(m_detection->projectPath);
    if (m_detection->category == ImletCategory::link && m_detection->launch.kind == Detection::Launch::Kind::existing) {
        const QString host = linkHost(QUrl(m_detection->launch.action.target));
        return host.isEmpty() ? QStringLiteral("Checking the link") : host;
    }
    return QStringLiteral("Checking the link");
}

QString AddImletSheetState::readingKind() const
{
    if (!m_detection)
        return {};
    return m_detection->framework.value_or(title(m_detection->category));
}

QString AddImletSheetState::reviewTitle() const
{
    const QString shown = name();
    return shown.isEmpty() ? QStringLiteral("Untitled") : shown;
}

// Only the category is always there. With framework "Vite" and branch "main" the title is followed
// by " · Vite · git: main".
QString AddImletSheetState::reviewSubtitle() const
{
    if (!m_detection)
        return {};
    QStringList parts{title(m_detection->category)};
    if (m_detection->framework)
        parts << *m_detection->framework;
    if (m_detection->gitBranch)
        parts << QStringLiteral("git: ") + *m_detection->gitBranch;
    return parts.join(QStringLiteral(" · "));
}

bool AddImletSheetState::isLink() const
{
    return m_detection && m_detection->category == ImletCategory::link;
}

// Looks for a record of the same thing and returns the first that matches, in the store's order.
// An app matches by its folder; any existing launch matches by its target, compared as plain text.
std::optional<ProjectRecord> AddImletSheetState::existingRecord() const
{
    if (!m_detection || !m_store)
        return std::nullopt;
    const Detection &d = *m_detection;
    // Both sides are expanded and cleaned, so "~/demo/" and "/home/me/demo" are equal when home is
    // "/home/me". Symbolic links are not resolved.
    const auto standardised = [](const QString &path) { return QDir::cleanPath(QDir(XdgPaths::expandTilde(path)).absolutePath()); };
    for (const ProjectRecord &record : m_store->projects()) {
        if (d.category == ImletCategory::app && !d.projectPath.isEmpty() && !record.projectPath.isEmpty()
            && standardised(record.projectPath) == standardised(d.projectPath)
            && record.category() == ImletCategory::app)
            return record;
        // The test for an empty target keeps a detection that starts nothing from matching a
        // record that starts nothing either.
        if (d.launch.kind == Detection::Launch::Kind::existing && !d.launch.action.target.isEmpty()
            && record.launch.target == d.launch.action.target)
            return record;
    }
    return std::nullopt;
}

QString AddImletSheetState::existingNotice() const
{
    const auto record = existingRecord();
    return record ? record->name + QStringLiteral(" is already in Imlet.") : QString();
}

// Until a choice is stored the answer is false, which means the script goes into the project
// folder.
bool AddImletSheetState::scriptInImlet() const
{
    return Defaults::shared().boolValue(QString(scriptInImletKey)).value_or(false);
}

void AddImletSheetState::setScriptInImlet(bool inImlet)
{
    // A false that is only the default is still written when the user picks it, so that the choice
    // is stored from then on.
    if (inImlet == scriptInImlet() && Defaults::shared().contains(QString(scriptInImletKey)))
        return;
    Defaults::shared().setValue(QString(scriptInImletKey), inImlet);
    emit scriptInImletChanged();
}

QString AddImletSheetState::scriptName() const
{
    // The caption and the failure message name the file the chosen writer
    // really makes: a kept script carries the id in its name.
    return scriptInImlet() ? ProjectDetector::keptStartScriptName(name(), m_placeholderID)
                           : ProjectDetector::startScriptName(name());
}

QString AddImletSheetState::scriptCaption() const
{
    const QString quoted = QStringLiteral("“") + scriptName() + QStringLiteral("”");
    return scriptInImlet()
               ? QStringLiteral("Imlet keeps ") + quoted + QStringLiteral(" in its own folder, so your project folder stays clean.")
               : QStringLiteral("Imlet will add ") + quoted
                     + QStringLiteral(" to the project folder, so you can review or edit it later.");
}

void AddImletSheetState::setFavorite(bool favorite)
{
    if (favorite == m_isFavorite)
        return;
    m_isFavorite = favorite;
    emit favoriteChanged();
}

bool AddImletSheetState::canAdd() const
{
    // hasName() is false without a detection, which is what lets the lines below read m_detection
    // unchecked. An existing or unclear launch needs nothing but the name.
    if (!hasName())
        return false;
    // A script without a command starts and ends at once, which would look
    // like an ordinary stop.
    if (m_detection->launch.kind == Detection::Launch::Kind::newScript
        && m_detection->launch.text.trimmed().isEmpty())
        return false;
    return true;
}

// -1 when the source is not among the choices, which includes the empty source of a sheet without
// a detection.
int AddImletSheetState::sourceIndex() const
{
    return sourceChoices().indexOf(source());
}

void AddImletSheetState::setEntryText(const QString &text)
{
    // Setting the same text again still goes on while an error shows, so that the error is
    // cleared.
    if (text == m_entryText && m_entryError.isEmpty())
        return;
    m_entryText = text;
    m_entryError.clear();
    emit entryChanged();
}

bool AddImletSheetState::canContinue() const
{
    return ProjectDetector::normalizedLink(m_entryText).has_value();
}

// Reading.

void AddImletSheetState::appear(const QUrl &initialURL)
{
    if (initialURL.isEmpty())
        return;
    loadURL(initialURL);
}

void AddImletSheetState::loadURL(const QUrl &url)
{
    if (!url.isLocalFile()) {
        loadLinkText(url.toString(QUrl::FullyEncoded));
        return;
    }
    setPasteError({});
    // Each read gets a new id. It becomes the saved record's id and is part of a kept script's
    // name, so it has to stay the same from here until the record is made.
    m_placeholderID = QUuid::createUuid();
    // Raising the number makes earlier reads stale: their detection, reveal or page answer no
    // longer equals m_read and is ignored, even if it arrives last.
    const quint64 read = ++m_read;
    // The step stays as it is until the detection is back.
    m_detector(url.toLocalFile(), this, [this, read](Detection detection) { revealFindings(detection, read); });
}

void AddImletSheetState::loadLinkText(const QString &text)
{
    setPasteError({});
    const auto detection = ProjectDetector::detectLink(text);
    // This return comes before m_read is raised, so text that is no link shows an error and leaves
    // a read already under way untouched.
    if (!detection) {
        setPasteError(QStringLiteral("That isn't a web link."));
        return;
    }
    m_placeholderID = QUuid::createUuid();
    // Remembered so that readLink() can tell whether the user has edited the name before the
    // page's title arrives.
    m_detectedName = detection->name;
    const quint64 read = ++m_read;
    // The reveal starts on the next turn, as a detection that came back would.
    QTimer::singleShot(0, this, [this, d = *detection, read] { revealFindings(d, read); });
    // The page is asked for only after the reveal is queued. Its answer is used once a detection
    // with this same target is in place; until then it is dropped.
    readLink(detection->launch.action.target, read);
}

// Returns whether the drop was taken, not whether it could be read: text that is no link still
// counts as taken and shows its error in the sheet. Of several addresses only the first is used.
bool AddImletSheetState::handleDrop(const QList<QUrl> &urls, const QString &text)
{
    if (!urls.isEmpty()) {
        const QUrl &first = urls.first();
        if (first.isLocalFile())
            loadURL(first);
        else
            loadLinkText(first.toString(QUrl::FullyEncoded));
        return true;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Text that can't be made into a link is passed on as it is, so that loadLinkText() reports
    // the error in one place.
    loadLinkText(ProjectDetector::normalizedLink(trimmed).value_or(trimmed));
    return true;
}

void AddImletSheetState::pasteLink()
{
    const QString text = Clipboard::shared().text();
    // A link on the clipboard is read at once; the entry field opens only when there is none.
    if (const auto link = ProjectDetector::normalizedLink(text)) {
        loadLinkText(*link);
        return;
    }
    // Typing a link is a read of its own: a folder still being detected
    // must not pull the user away from the field when it lands.
    ++m_read;
    m_entryText.clear();
    m_entryError.clear();
    // Tells backFromLinkEntry() to return to the drop step; changeLink() sets it to false, and
    // then Back leads to the review.
    m_entryFromStart = true;
    emit entryChanged();
    setStep(Step::linkEntry);
}

// Puts a finished detection in place and starts its reveal. The fields are set before the signals
// go out, because a handler that reads the properties must find the new detection with none of its
// findings shown.
void AddImletSheetState::revealFindings(const Detection &detection, quint64 read)
{
    if (read != m_read)
        return;
    m_detection = detection;
    m_shownFindings = 0;
    m_revealRead = read;
    m_revealIndex = 0;
    emit detectionChanged();
    emit shownFindingsChanged();
    emit existingChanged();
    emit scriptInImletChanged();
    setStep(Step::reading);
    revealNext(read);
}

// Runs once per tick and moves m_revealIndex on by one. With three findings the first call only
// starts the timer, the next three show one finding each, and the fifth changes the step. With
// none, the first call goes straight to the closing pause.
void AddImletSheetState::revealNext(quint64 read)
{
    if (read != m_read || !m_detection)
        return;
    const int total = int(m_detection->findings.size());
    if (m_revealIndex > 0 && m_revealIndex <= total) {
        m_shownFindings = m_revealIndex;
        emit shownFindingsChanged();
    }
    if (m_revealIndex < total) {
        // The findings share about 800 ms but take at least 180 ms each: three wait 266 ms apiece,
        // while ten would get 80 ms and are held to 180. The max() with 1 keeps the divisor from
        // being zero.
        const auto interval = std::max(180ms, std::chrono::milliseconds(800 / std::max(total, 1)));
        ++m_revealIndex;
        m_revealTimer->start(interval, false);
        return;
    }
    if (m_revealIndex == total) {
        // The pause after the last finding.
        ++m_revealIndex;
        m_revealTimer->start(250ms, false);
        return;
    }
    setStep(m_detection->launch.kind == Detection::Launch::Kind::unclear ? Step::unclear : Step::review);
}

// Fills in a link's name and description from its page while the reveal or review goes on. It runs
// beside the reveal, so the answer may come at any point, or bring nothing.
void AddImletSheetState::readLink(const QString &text, quint64 read)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return;
    m_pageReader(url, this, [this, text, read](std::optional<PageMeta> meta) {
        if (!meta || read != m_read || !m_detection)
            return;
        // The launch may have been changed within the same read, and a page's title then no longer
        // describes what the imlet opens.
        if (m_detection->launch.kind != Detection::Launch::Kind::existing || m_detection->launch.action.target != text)
            return;
        const QString title = meta->title.value_or(QString()).trimmed();
        const QString description = meta->description.value_or(QString()).trimmed();
        changeDetection([&](Detection &d) {
            // Only a name that is still the detected one is replaced; a name the user typed stays.
            // The new name is remembered in turn, as it wasn't typed either.
            if (!title.isEmpty() && d.name == m_detectedName) {
                d.name = ProjectDetector::cleanTitle(title, text);
                m_detectedName = d.name;
                d.origins.insert(QStringLiteral("Name"), QStringLiteral("autofilled"));
            }
            // A description the user has written is kept. A page with a title but no description
            // gives its title here, cut to 300 clusters at a word's end.
            if (d.summary.isEmpty() && (!description.isEmpty() || !title.isEmpty())) {
                d.summary = truncatedAtWord(description.isEmpty() ? title : description, 300);
                d.origins.insert(QStringLiteral("Description"), QStringLiteral("autofilled"));
            }
        });
    });
}

// The review.

QUrl AddImletSheetState::projectFolderURL() const
{
    if (!m_detection || m_detection->projectPath.isEmpty())
        return {};
    return QUrl::fromLocalFile(XdgPaths::expandTilde(m_detection->projectPath));
}

void AddImletSheetState::chooseLaunchTarget(const QUrl &file)
{
    if (!m_detection || m_detection->projectPath.isEmpty() || !file.isLocalFile())
        return;
    const QString path = file.toLocalFile();
    // The ending is compared in lower case: "Start.COMMAND" becomes a command, while "run.sh" is
    // opened as a file.
    const LaunchKind kind =
        QFileInfo(path).suffix().toLower() == QLatin1String("command") ? LaunchKind::command : LaunchKind::file;
    changeDetection([&](Detection &d) { d.launch = Detection::Launch::existing(LaunchAction{kind, path}); });
    setStep(Step::review);
}

// Builds the record to save from the detection. With `writeScript` a new script is written first
// and its path becomes the launch; without it, as for an unclear launch, the record starts
// nothing. Returns nothing when there is no detection or the script couldn't be written, and the
// store then shows why.
std::optional<ProjectRecord> AddImletSheetState::makeRecord(bool writeScript)
{
    if (!m_detection)
        return std::nullopt;
    const Detection &d = *m_detection;
    LaunchAction launch = LaunchAction::none();
    switch (d.launch.kind) {
    case Detection::Launch::Kind::existing:
        launch = d.launch.action;
        break;
    case Detection::Launch::Kind::newScript:
        if (writeScript) {
            QString error;
            const bool inImlet = scriptInImlet();
            const QString written = [&] {
                // The kept script's folder comes from the store, so without one the script goes to
                // the project folder whatever the setting says.
                if (inImlet && m_store)
                    return ProjectDetector::writeKeptStartScript(d.launch.text, d.name, m_placeholderID,
                                                                 d.projectPath, m_store->startScriptsFolder(), &error)
                        .value_or(QString());
                return ProjectDetector::writeStartScript(d.launch.text, ProjectDetector::startScriptName(d.name),
                                                         d.projectPath, &error)
                    .value_or(QString());
            }();
            // Both writers' failures arrive here as an empty path, with the reason in `error`. No
            // record is made, since it would have nothing to start.
            if (written.isEmpty()) {
                if (m_store)
                    m_store->setErrorMessage(QStringLiteral("Imlet couldn't create ") + scriptName()
                                             + QStringLiteral(". ") + error);
                return std::nullopt;
            }
            launch = LaunchAction{LaunchKind::command, written};
        }
        break;
    case Detection::Launch::Kind::unclear:
        break;
    }
    // The name is trimmed just as hasName() trims it, so a name that passed that check is not
    // empty in the record.
    return ProjectRecord(m_placeholderID, trimSpacesAndTabs(d.name), d.summary.trimmed(), d.source, d.projectPath,
                         launch, std::nullopt, d.iconPath, m_isFavorite, timestampNow(), timestampNow());
}

bool AddImletSheetState::add()
{
    if (!m_store || !canAdd())
        return false;
    const auto record = makeRecord(true);
    if (!record)
        return false;
    // Success is judged by the store's count of error reports: if it has moved during save(), the
    // save failed. The sheet then stays open, with no notice and no added() signal.
    const quint64 errorsBefore = m_store->errorReports();
    m_store->save(*record, true, true);
    if (m_store->errorReports() != errorsBefore)
        return false;
    m_store->setNotice(record->name + QStringLiteral(" added"));
    emit added(uuidText(record->id));
    return true;
}

bool AddImletSheetState::hasName() const
{
    return m_detection && !trimSpacesAndTabs(m_detection->name).isEmpty();
}

// Needs only a name, unlike add(): a new script whose command is still empty can be saved and
// finished in the editor.
bool AddImletSheetState::moreOptions()
{
    // The editor opens on a saved imlet, so the record is added first; it
    // is built as for the editor, with no script written.
    if (!m_store || !hasName())
        return false;
    const auto record = makeRecord(false);
    if (!record)
        return false;
    const quint64 errorsBefore = m_store->errorReports();
    m_store->save(*record, true, true);
    if (m_store->errorReports() != errorsBefore)
        return false;
    emit added(uuidText(record->id));
    if (m_content)
        m_content->edit(uuidText(record->id));
    return true;
}

// Saves nothing. It selects the record that is there and emits added() with its id, so listeners
// handle it like a finished add.
void AddImletSheetState::openExisting()
{
    const auto record = existingRecord();
    if (!record || !m_store)
        return;
    m_store->setSelectedID(record->id);
    emit added(uuidText(record->id));
}

void AddImletSheetState::backFromReview()
{
    m_shownFindings = 0;
    emit shownFindingsChanged();
    setStep(Step::drop);
    const quint64 read = m_read;
    // The step changes now and the detection goes on the next turn, so handlers of the step's
    // signal still find its values. The step alone would not show a new read, because loadURL()
    // leaves it at drop while a folder is being detected.
    QTimer::singleShot(0, this, [this, read] {
        // A read started meanwhile owns the detection now.
        if (m_step != Step::drop || read != m_read)
            return;
        m_detection.reset();
        emit detectionChanged();
        emit existingChanged();
    });
}

// Keeps the detection, so that going back from the field finds the review as it was.
void AddImletSheetState::changeLink()
{
    m_entryText.clear();
    m_entryError.clear();
    m_entryFromStart = false;
    emit entryChanged();
    setStep(Step::linkEntry);
}

void AddImletSheetState::continueWithLink()
{
    const auto link = ProjectDetector::normalizedLink(m_entryText);
    if (!link) {
        m_entryError = QStringLiteral("That isn't a web link.");
        emit entryChanged();
        return;
    }
    // The mark was set for the link being replaced; the new one starts without it.
    setFavorite(false);
    loadLinkText(*link);
}

void AddImletSheetState::backFromLinkEntry()
{
    // Without a detection the review has nothing to show, so Back leads to the drop step in that
    // case too.
    setStep(m_entryFromStart || !m_detection ? Step::drop : Step::review);
}

// Unclear projects and the AI tools.

EnvironmentMap AddImletSheetState::environment() const
{
    // The store's launch environment is preferred when it has one; this process's own variables
    // are the fallback.
    if (m_store && m_store->launchEnvironment())
        return *m_store->launchEnvironment();
    EnvironmentMap map;
    const QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
    for (const QString &key : process.keys())
        map.insert(key, process.value(key));
    return map;
}

AskAI::Route AddImletSheetState::routeFor(AskAI::Tool tool) const
{
    return AskAI::route(tool, environment());
}

QString AddImletSheetState::terminalName() const
{
    // The one the script is opened in: a chosen terminal that cannot run
    // scripts, or is gone, gives way to the desktop's default.
    const auto terminal = m_store ? m_store->sessionTerminal() : std::nullopt;
    if (terminal && terminal->runsScripts && ExternalApps::isInstalled(*terminal))
        return terminal->name;
    return ExternalApps::systemTerminal().name;
}

QString AddImletSheetState::unclearTitle() const
{
    return QStringLiteral("How does ") + (m_detection ? m_detection->name : QStringLiteral("it"))
           + QStringLiteral(" start?");
}

QString AddImletSheetState::unclearSubtitle() const
{
    return m_detection ? m_detection->launch.reason() : QString();
}

QVariantList AddImletSheetState::toolRows() const
{
    QVariantList rows;
    // The routes are looked up only while the rows can be seen, not on each change of step.
    if (m_step != Step::unclear)
        return rows;
    // A tool that isn't found keeps its row; choosing it leads to the unavailable step, which says
    // what to install.
    for (AskAI::Tool tool : AskAI::allTools()) {
        const AskAI::Route route = routeFor(tool);
        QString detail;
        switch (route.kind) {
        case AskAI::Route::Kind::cli:
            detail = QStringLiteral("Opens ") + AskAI::cliName(tool) + QStringLiteral(" in this folder to set it up");
            break;
        case AskAI::Route::Kind::app:
            detail = QStringLiteral("Opens the ") + AskAI::displayName(tool)
                     + QStringLiteral(" app with the setup prompt copied");
            break;
        case AskAI::Route::Kind::unavailable:
            detail = QStringLiteral("Not found on this computer");
            break;
        }
        rows << QVariantMap{{"tool", AskAI::rawValue(tool)},
                            {"symbol", toolSymbol(tool)},
                            {"title", QStringLiteral("Ask ") + AskAI::displayName(tool)},
                            {"detail", detail}};
    }
    return rows;
}

// Hands the project to the chosen tool. A command line tool is run in the project folder, an app
// is opened with the prompt on the clipboard, and a missing tool only changes the step. An unknown
// name or a sheet without a detection does nothing.
void AddImletSheetState::ask(const QString &toolName)
{
    const auto tool = AskAI::toolNamed(toolName);
    if (!tool || !m_detection)
        return;
    const AskAI::Route route = routeFor(*tool);
    const QString prompt = AskAI::prompt(*tool, m_detection->projectPath, m_detection->name);
    switch (route.kind) {
    case AskAI::Route::Kind::cli: {
        QString error;
        const QString parent = m_store ? m_store->registryFolder() : QString();
        if (!m_toolRunner(route.path, prompt, m_detection->projectPath, parent, &error)) {
            // Nothing is setting the project up, so the sheet stays with the
            // choices rather than saying something is.
            if (m_store)
                m_store->setErrorMessage(QStringLiteral("Imlet couldn't open ") + AskAI::cliName(*tool)
                                         + QStringLiteral(". ") + error);
            return;
        }
        // Set before setStep(), whose signal makes the view read the tool and the route from here.
        m_toolStep = {*tool, route};
        setStep(Step::asked);
        return;
    }
    case AskAI::Route::Kind::app:
        AskAI::copyPromptAndOpen(route.url, prompt);
        m_toolStep = {*tool, route};
        setStep(Step::asked);
        return;
    case AskAI::Route::Kind::unavailable:
        m_toolStep = {*tool, route};
        setStep(Step::unavailable);
        return;
    }
}

// Replaces the unclear launch with an existing one that starts nothing, so the review no longer
// reads "Not set" and the record can be added with just a name.
void AddImletSheetState::addWithoutStarting()
{
    changeDetection([](Detection &d) { d.launch = Detection::Launch::existing(LaunchAction::none()); });
    setStep(Step::review);
}

void AddImletSheetState::backToUnclear()
{
    setStep(Step::unclear);
}

QString AddImletSheetState::stepSymbol() const
{
    if (m_step == Step::unavailable)
        return QStringLiteral("exclamationmark.triangle");
    return toolSymbol(m_toolStep.tool);
}

bool AddImletSheetState::stepIsApp() const
{
    return m_step == Step::asked && m_toolStep.route.kind == AskAI::Route::Kind::app;
}

QString AddImletSheetState::stepTitle() const
{
    const AskAI::Tool tool = m_toolStep.tool;
    if (m_step == Step::unavailable)
        return AskAI::displayName(tool) + QStringLiteral(" isn't available on this computer");
    if (m_step != Step::asked)
        return {};
    return stepIsApp() ? QStringLiteral("Prompt copied") : AskAI::cliName(tool) + QStringLiteral(" is setting it up");
}

// Explains what happens next: what to install, how to paste the prompt into the app, or where the
// command line tool is running. It is empty in the other steps, as stepTitle() is.
QString AddImletSheetState::stepText() const
{
    const AskAI::Tool tool = m_toolStep.tool;
    if (m_step == Step::unavailable)
        return QStringLiteral("You may not have the ") + AskAI::cliName(tool)
               + QStringLiteral(" command line or the ") + AskAI::displayName(tool)
               + QStringLiteral(" desktop app installed. Install one, or go back and pick the start file yourself.");
    if (m_step != Step::asked)
        return {};
    const QString folder = homeShortened(projectPath());
    if (stepIsApp())
        return QStringLiteral("The ") + AskAI::displayName(tool) + QStringLiteral(" app is open. Start a new chat in ")
               + folder + QStringLiteral(" and paste (Ctrl+V). The prompt ends by running ")
               + AskAI::skillCommand(tool) + QStringLiteral(", which adds it here.");
    return QStringLiteral("It's running in ") + terminalName() + QStringLiteral(" in ") + folder
           + QStringLiteral(". When it runs ") + AskAI::skillCommand(tool) + QStringLiteral(", ")
           + (m_detection ? m_detection->name : QStringLiteral("the imlet")) + QStringLiteral(" appears here.");
}
