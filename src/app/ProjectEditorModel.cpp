/*
 * Holds one imlet's editable copy (m_project) next to the record as it was loaded (m_original),
 * and keeps the error list and derived texts in step with the edits. Setting the store or the id
 * runs load(), which replaces both records and so drops unsaved edits. The field setters return
 * early on an equal value, change the copy, then call edited(), which clears the save error,
 * announces the edit and recomputes the problems. save() tidies the copy and hands both records to
 * the store.
 */
#include "ProjectEditorModel.h"

#include "CustomPreviewImage.h"
#include "UuidText.h"
#include "XdgPaths.h"

#include <QDir>

namespace {

// The empty strings work as switches as well as texts: targetIsPath() is true just where
// `placeholder` has a character. A web link therefore has a row title but no path field, and
// "Nothing yet" has neither.
struct KindRow {
    LaunchKind kind;
    const char *title;       // in "Opens with"
    const char *rowTitle;    // the target's row; empty for none
    const char *placeholder; // of its path field; empty when it holds none
};

// The order of the picker.
constexpr KindRow kKindRows[] = {
    {LaunchKind::command, "Start script", "Start script", "Choose a .command file"},
    {LaunchKind::file, "A file or page", "File or page", "Choose a file"},
    {LaunchKind::url, "A web link", "Web link", ""},
    {LaunchKind::folder, "A folder", "Folder", "Choose a folder"},
    {LaunchKind::none, "Nothing yet", "", ""},
};

// The fallback is the last row, LaunchKind::none, picked by its position; moving or inserting rows
// changes what an unlisted kind gets. The reference points into the constant table, so it stays
// valid after the call.
const KindRow &rowOf(LaunchKind kind)
{
    for (const KindRow &row : kKindRows)
        if (row.kind == kind)
            return row;
    return kKindRows[4];
}

} // namespace

const QStringList &ProjectEditorModel::fixedMadeWith()
{
    static const QStringList options{"Claude Code", "Codex", "Claude", "ChatGPT", "Other"};
    return options;
}

ProjectEditorModel::ProjectEditorModel(QObject *parent)
    : QObject(parent)
{
}

// The old store is disconnected first, or its name changes would go on driving updateProblems()
// for records this editor no longer looks at.
void ProjectEditorModel::setStore(RegistryStore *store)
{
    if (store == m_store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    // Another imlet renamed or removed meanwhile changes the duplicate check.
    if (m_store)
        connect(m_store, &RegistryStore::projectsChanged, this, &ProjectEditorModel::updateProblems);
    emit storeChanged();
    load();
}

void ProjectEditorModel::setImletId(const QString &id)
{
    if (id == m_imletId)
        return;
    m_imletId = id;
    load();
}

// An id that does not parse, a missing store and an unknown record all end the same way:
// m_original is empty, m_project is a default record, and valid() is false. The signals go out
// even if the texts are equal, because canSave() depends on valid() too: going from no record to a
// record without problems leaves m_problems empty both times, yet changes the answer.
void ProjectEditorModel::load()
{
    const auto id = parseUuid(m_imletId);
    m_original = (m_store && id) ? m_store->record(*id) : std::nullopt;
    m_project = m_original.value_or(ProjectRecord());
    m_saveError.clear();
    emit imletChanged();
    emit editsChanged();
    emit saveErrorChanged();
    // Whether it may be saved also turns on having a record at all.
    m_problems = valid() ? m_project.problems(otherNames()) : QStringList();
    emit problemsChanged();
    emit messagesChanged();
}

// The common end of the setters. It must run after m_project has changed, since the problems are
// computed from the copy.
void ProjectEditorModel::edited()
{
    setSaveError(QString());
    emit editsChanged();
    updateProblems();
}

// Also runs when the store's projects change, so it compares first and stays silent when the list
// is the same. Without a record there are no problems to list, and canSave() is false through
// valid() instead.
void ProjectEditorModel::updateProblems()
{
    const QStringList problems = valid() ? m_project.problems(otherNames()) : QStringList();
    if (problems == m_problems)
        return;
    m_problems = problems;
    emit problemsChanged();
    emit messagesChanged();
}

void ProjectEditorModel::setSaveError(const QString &error)
{
    if (error == m_saveError)
        return;
    m_saveError = error;
    emit saveErrorChanged();
    emit messagesChanged();
}

QStringList ProjectEditorModel::messages() const
{
    return m_saveError.isEmpty() ? m_problems : QStringList{m_saveError} + m_problems;
}

// Leaves out the record with the copy's own id, so an imlet's stored name does not count as a
// duplicate of itself.
QStringList ProjectEditorModel::otherNames() const
{
    QStringList names;
    if (!m_store)
        return names;
    for (const ProjectRecord &record : m_store->projects())
        if (record.id != m_project.id)
            names << record.name;
    return names;
}

void ProjectEditorModel::setName(const QString &name)
{
    if (name == m_project.name)
        return;
    m_project.name = name;
    edited();
}

void ProjectEditorModel::setSummary(const QString &summary)
{
    if (summary == m_project.summary)
        return;
    m_project.summary = summary;
    edited();
}

void ProjectEditorModel::setSource(const QString &source)
{
    if (source == m_project.source)
        return;
    m_project.source = source;
    edited();
}

// Works on a copy of the fixed list, so an added value lasts only as long as this imlet's source
// holds it. With source "Mine" the list has six entries and sourceIndex() gives 5; after a switch
// to a fixed option, "Mine" is gone from the list.
QStringList ProjectEditorModel::madeWithOptions() const
{
    QStringList options = fixedMadeWith();
    // A value from elsewhere stays choosable.
    if (!m_project.source.isEmpty() && !options.contains(m_project.source))
        options << m_project.source;
    return options;
}

int ProjectEditorModel::sourceIndex() const
{
    return m_project.source.isEmpty() ? -1 : int(madeWithOptions().indexOf(m_project.source));
}

void ProjectEditorModel::setFavorite(bool favorite)
{
    if (favorite == m_project.isFavorite)
        return;
    m_project.isFavorite = favorite;
    edited();
}

// A refused URL leaves the present icon and the rest of the edit untouched. The picture is decoded
// here only as a test; the copy keeps just its path.
bool ProjectEditorModel::chooseIcon(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QString path = url.toLocalFile();
    // The store copies the picture in on save; a pipe or a link named like a
    // picture would be read from elsewhere, or block the window.
    if (CustomPreviewImage::readPictureFile(path).isNull())
        return false;
    m_project.iconPath = path;
    edited();
    return true;
}

// The empty test has to come first, since first() may not be called on an empty list.
bool ProjectEditorModel::dropIcon(const QList<QUrl> &urls)
{
    return !urls.isEmpty() && chooseIcon(urls.first());
}

void ProjectEditorModel::removeIcon()
{
    if (!m_project.iconPath)
        return;
    m_project.iconPath.reset();
    edited();
}

QStringList ProjectEditorModel::kindTitles() const
{
    QStringList titles;
    for (const KindRow &row : kKindRows)
        titles << QString::fromUtf8(row.title);
    return titles;
}

int ProjectEditorModel::kindIndex() const
{
    for (int i = 0; i < int(std::size(kKindRows)); ++i)
        if (kKindRows[i].kind == m_project.launch.kind)
            return i;
    return -1;
}

// Index 2 selects LaunchKind::url, the third row. An index outside the table, such as a picker's
// -1 for no selection, is ignored.
void ProjectEditorModel::setKindIndex(int index)
{
    if (index >= 0 && index < int(std::size(kKindRows)))
        setLaunchKind(kKindRows[index].kind);
}

QString ProjectEditorModel::launchKind() const
{
    return rawValue(m_project.launch.kind);
}

void ProjectEditorModel::setLaunchKind(LaunchKind kind)
{
    if (kind == m_project.launch.kind)
        return;
    m_project.launch.kind = kind;
    edited();
}

void ProjectEditorModel::setTarget(const QString &target)
{
    if (target == m_project.launch.target)
        return;
    m_project.launch.target = target;
    edited();
}

QString ProjectEditorModel::targetTitle() const
{
    return QString::fromUtf8(rowOf(m_project.launch.kind).rowTitle);
}

bool ProjectEditorModel::targetIsPath() const
{
    return *rowOf(m_project.launch.kind).placeholder != '\0';
}

QString ProjectEditorModel::targetPlaceholder() const
{
    return QString::fromUtf8(rowOf(m_project.launch.kind).placeholder);
}

QUrl ProjectEditorModel::chooserFolder() const
{
    // Taken as it is written: the chooser itself makes no more of a "~".
    return m_project.projectPath.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_project.projectPath);
}

void ProjectEditorModel::chooseTarget(const QUrl &url)
{
    if (url.isLocalFile())
        setTarget(url.toLocalFile());
}

void ProjectEditorModel::chooseProjectFolder(const QUrl &url)
{
    if (url.isLocalFile())
        setProjectPath(url.toLocalFile());
}

void ProjectEditorModel::setProjectPath(const QString &path)
{
    if (path == m_project.projectPath)
        return;
    m_project.projectPath = path;
    edited();
}

// Asks about the copy as edited, so a change of kind or target can change the note at once. "kept"
// is tested first and wins over "move".
QString ProjectEditorModel::scriptNote() const
{
    if (!m_store || m_project.launch.kind != LaunchKind::command)
        return QString();
    if (m_store->isStartScriptInApp(m_project))
        return QStringLiteral("kept");
    if (m_store->canMoveStartScriptIntoApp(m_project))
        return QStringLiteral("move");
    return QString();
}

bool ProjectEditorModel::showsPreview() const
{
    return m_project.launch.kind == LaunchKind::file || m_project.launch.kind == LaunchKind::url;
}

// The comparison is between an optional and a bool, so unset differs from false. Switching off an
// unset choice stores false and counts as an edit, although autoAddSessions() reads false before
// and after.
void ProjectEditorModel::setAutoAddSessions(bool on)
{
    // Once switched, the choice is stored either way, never unset again.
    if (m_project.autoAddSessions == on)
        return;
    m_project.autoAddSessions = on;
    edited();
}

QStringList ProjectEditorModel::sessionTitles() const
{
    QStringList titles{QStringLiteral("Not linked")};
    for (const SessionProvider provider : allSessionProviders)
        titles << displayName(provider);
    return titles;
}

// Entry 0 is "Not linked", so provider i of allSessionProviders sits at i + 1, the same shift that
// sessionTitles() builds and setSessionIndex() undoes.
int ProjectEditorModel::sessionIndex() const
{
    if (!m_project.session)
        return 0;
    for (int i = 0; i < int(allSessionProviders.size()); ++i)
        if (allSessionProviders[i] == m_project.session->provider)
            return i + 1;
    return 0;
}

// The upper bound includes size() because of the extra first entry: with three providers, 0 to 3
// are accepted. Choosing the present entry again returns early and leaves the session as it is.
void ProjectEditorModel::setSessionIndex(int index)
{
    if (index < 0 || index > int(allSessionProviders.size()) || index == sessionIndex())
        return;
    if (index == 0) {
        m_project.session.reset();
    } else {
        const SessionProvider provider = allSessionProviders[index - 1];
        // Built as a new reference, so only the typed ID carries over from the old one, and the
        // launch kind follows the provider. The old session is read before it is replaced.
        SessionReference session;
        session.provider = provider;
        session.sessionID = m_project.session ? m_project.session->sessionID : QString();
        session.kind = provider == SessionProvider::codex ? SessionLaunchKind::url : SessionLaunchKind::command;
        m_project.session = session;
    }
    edited();
}

// Compares after trimming, so a space typed at either end is no edit. Without a linked provider
// there is nothing to hold the ID, and the text is ignored.
void ProjectEditorModel::setSessionID(const QString &id)
{
    if (!m_project.session)
        return;
    const QString trimmed = id.trimmed();
    if (trimmed == m_project.session->sessionID)
        return;
    m_project.session->sessionID = trimmed;
    edited();
}

// canSave() includes valid(), so m_original holds a record when it is passed on below. A refused
// save keeps the tidied values in the copy.
bool ProjectEditorModel::save()
{
    if (!m_store || !canSave())
        return false;
    m_project.name = m_project.name.trimmed();
    m_project.projectPath = XdgPaths::expandTilde(m_project.projectPath);
    if (m_project.launch.kind == LaunchKind::none)
        m_project.launch.target.clear();
    // A web address is kept exactly as typed.
    if (m_project.launch.kind != LaunchKind::url)
        m_project.launch.target = XdgPaths::expandTilde(m_project.launch.target);
    // Runs after the tidying so that the fields show the trimmed and expanded texts, and before
    // the store is asked, because it also clears the error of an earlier attempt.
    edited();

    // Comparing this count after a failure tells whether this very save raised a report; an alert
    // that was already there is not dismissed in its place.
    const quint64 reportsBefore = m_store->errorReports();
    if (m_store->save(m_project, *m_original, true, true)) {
        setSaveError(QString());
        return true;
    }
    const QString error = m_store->errorMessage();
    setSaveError(error.isEmpty() ? QStringLiteral("Your changes could not be saved.") : error);
    // Shown here, where the edits are, and not once more as an alert; but
    // an imlet removed elsewhere takes the sheet with it, and then the alert
    // is the only place left to say why.
    if (m_store->errorReports() != reportsBefore && m_store->record(m_project.id))
        m_store->dismissError();
    return false;
}

// Passes the record as loaded rather than the copy, so unsaved changes to the target or folder
// play no part in the move.
void ProjectEditorModel::moveScriptIntoImlet()
{
    if (m_store && m_original)
        m_store->moveStartScriptIntoApp(*m_original);
}
