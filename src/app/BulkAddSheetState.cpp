/*
 * Turns a chosen folder into a tickable list of sub-folders and saves the ticked ones as new
 * projects. choose() scans the folder, leaves out those the store already has, and ticks each one
 * with at least one hint; addPicked() then walks the list, has recordFor build a record for each
 * ticked path, and hands it to the store. Ticks are kept as a set of paths beside the candidates,
 * so both are replaced together inside one model reset. The store has to be set before choose(),
 * since the known folders are read there and not again later.
 */
#include "BulkAddSheetState.h"

#include "Detection.h"
#include "PortScanner.h"
#include "ProjectDetector.h"
#include "Timestamp.h"
#include "XdgPaths.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace {

// Gives one spelling to compare by: "/home/a/code/../code/x/" becomes "/home/a/code/x". Links are
// not resolved and "~" is not expanded, so knownFolders expands it beforehand.
QString standardized(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

// Names in the order a file manager lists them: letters by the user's
// language with case ignored, runs of digits by their value, so "a2" comes
// before "a10". The collator's own numeric mode is not used, since it has
// none in the C locale that a session without LANG runs in.
class NameOrder
{
public:
    NameOrder()
    {
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    }

    bool operator()(const QString &a, const QString &b) const
    {
        const int order = compare(a, b);
        // Names that compare equal still come in one order every time.
        return order != 0 ? order < 0 : a < b;
    }

private:
    // Splits a name where digits and other characters meet: "a10b" gives "a", "10", "b", and an
    // empty name gives no runs. The loop runs one step past the last character to close the final
    // run. The views point into `name`, which must outlive them.
    static QList<QStringView> runs(const QString &name)
    {
        QList<QStringView> parts;
        qsizetype start = 0;
        for (qsizetype i = 1; i <= name.size(); ++i) {
            if (i == name.size() || name.at(i).isDigit() != name.at(start).isDigit()) {
                parts.append(QStringView(name).mid(start, i - start));
                start = i;
            }
        }
        return parts;
    }

    // Compares digit runs of any length without converting them, so nothing can overflow. Leading
    // zeros go first, though one digit stays, so "000" becomes "0"; then the longer run is the
    // larger number, and runs of equal length compare digit by digit. "007" against "12" is "7"
    // against "12", so it comes first.
    static int compareNumbers(QStringView a, QStringView b)
    {
        while (a.size() > 1 && a.front() == u'0')
            a = a.mid(1);
        while (b.size() > 1 && b.front() == u'0')
            b = b.mid(1);
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        return a.compare(b);
    }

    int compare(const QString &a, const QString &b) const
    {
        const QList<QStringView> left = runs(a);
        const QList<QStringView> right = runs(b);
        // The first pair of runs that differs decides. For "a2" and "a10" the "a" runs tie and 2
        // against 10 settles it; where digits meet letters, the digits come first.
        for (qsizetype i = 0; i < left.size() && i < right.size(); ++i) {
            const bool leftDigits = left.at(i).front().isDigit();
            const bool rightDigits = right.at(i).front().isDigit();
            int order = 0;
            if (leftDigits && rightDigits)
                order = compareNumbers(left.at(i), right.at(i));
            else if (leftDigits != rightDigits)
                order = leftDigits ? -1 : 1;
            else
                order = m_collator.compare(left.at(i), right.at(i));
            if (order != 0)
                return order;
        }
        // With every shared run equal, the name with fewer runs comes first: "a" before "a1".
        return left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1);
    }

    QCollator m_collator;
};

} // namespace

BulkAddSheetState::BulkAddSheetState(QObject *parent)
    : QAbstractListModel(parent)
{
}

// The order of checks is also the priority when there are more than three. A folder with .git,
// package.json, index.html and run.command gives "git", "package.json", "index.html", and "start
// script" is cut off. File names must match exactly, case included.
QStringList BulkAddSheetState::hints(const QStringList &names)
{
    static const QStringList projectFiles = {
        QStringLiteral("package.json"), QStringLiteral("pyproject.toml"), QStringLiteral("requirements.txt"),
        QStringLiteral("Cargo.toml"),   QStringLiteral("go.mod"),         QStringLiteral("Package.swift"),
        QStringLiteral("index.html"),
    };
    QStringList found;
    if (names.contains(QStringLiteral(".git")))
        found << QStringLiteral("git");
    for (const QString &file : projectFiles) {
        if (names.contains(file))
            found << file;
    }
    if (std::any_of(names.begin(), names.end(),
                    [](const QString &name) { return name.endsWith(QStringLiteral(".command")); }))
        found << QStringLiteral("start script");
    return found.mid(0, 3);
}

QList<BulkAddSheetState::Candidate> BulkAddSheetState::scan(const QString &parent, const QSet<QString> &known)
{
    const QDir dir(parent);
    // Without QDir::Hidden, the dot entries stay out.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    QList<Candidate> found;
    for (const QFileInfo &entry : entries) {
        // The entry's own kind: a link to a folder is a link, not a folder.
        if (entry.isSymLink() || !entry.isDir())
            continue;
        // The candidate keeps the path as listed; the standardized form serves just for the lookup
        // in `known`.
        const QString path = dir.path() + QLatin1Char('/') + entry.fileName();
        if (known.contains(standardized(path)))
            continue;
        if (entry.suffix() == QLatin1String("app"))
            continue;
        // Hidden entries are included here, unlike in the listing above, because ".git" is one of
        // the hints.
        const QStringList names =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        found.append({path, entry.fileName(), hints(names)});
    }

    const NameOrder order;
    std::sort(found.begin(), found.end(),
              [&](const Candidate &a, const Candidate &b) { return order(a.name, b.name); });
    return found;
}

QSet<QString> BulkAddSheetState::knownFolders(const QList<ProjectRecord> &records)
{
    QSet<QString> known;
    for (const ProjectRecord &record : records) {
        // An empty path has to be skipped: standardized, it would become the current directory and
        // hide that folder from the list.
        if (!record.projectPath.isEmpty())
            known.insert(standardized(XdgPaths::expandTilde(record.projectPath)));
    }
    return known;
}

// Does not scan again, so candidates already listed stay as they were under the earlier store.
void BulkAddSheetState::setStore(RegistryStore *store)
{
    if (store == m_store)
        return;
    m_store = store;
    emit storeChanged();
}

void BulkAddSheetState::choose(const QString &folder)
{
    beginResetModel();
    m_parent = QDir::cleanPath(folder);
    m_candidates = scan(m_parent, knownFolders(m_store ? m_store->projects() : QList<ProjectRecord>()));
    // Ticks from an earlier folder must go, or they would still count in addTitle and canAdd
    // without having a row.
    m_picked.clear();
    for (const Candidate &candidate : m_candidates) {
        if (!candidate.hints.isEmpty())
            m_picked.insert(candidate.path);
    }
    endResetModel();
    emit parentChanged();
    emit pickedChanged();
}

bool BulkAddSheetState::chooseFolder(const QUrl &folder)
{
    // Refused before choose() is called, so an earlier choice and its ticks stay untouched.
    if (!folder.isLocalFile() || folder.toLocalFile().isEmpty())
        return false;
    choose(folder.toLocalFile());
    return true;
}

QUrl BulkAddSheetState::startFolder()
{
    return QUrl::fromLocalFile(QDir::homePath());
}

QString BulkAddSheetState::intro() const
{
    if (m_parent.isEmpty())
        return QString();
    return QStringLiteral("Projects inside ") + PortScanner::withTilde(m_parent, QDir::homePath())
        + QStringLiteral(". Tick the ones to add.");
}

QString BulkAddSheetState::addTitle() const
{
    return m_picked.isEmpty() ? QStringLiteral("Add") : QStringLiteral("Add %1").arg(m_picked.size());
}

// A row out of range is ignored, and a tick that is already as asked emits nothing, so selectAll
// and selectNone signal just for the rows that change.
void BulkAddSheetState::setPicked(int row, bool picked)
{
    if (row < 0 || row >= m_candidates.size())
        return;
    const QString &path = m_candidates.at(row).path;
    if (picked == m_picked.contains(path))
        return;
    if (picked)
        m_picked.insert(path);
    else
        m_picked.remove(path);
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {PickedRole});
    emit pickedChanged();
}

void BulkAddSheetState::selectAll()
{
    for (int row = 0; row < m_candidates.size(); ++row)
        setPicked(row, true);
}

void BulkAddSheetState::selectNone()
{
    for (int row = 0; row < m_candidates.size(); ++row)
        setPicked(row, false);
}

// The name falls back to the folder's own, so "/home/a/code/shop" becomes "shop" when detection
// finds none.
ProjectRecord BulkAddSheetState::recordFor(const QString &folder)
{
    const Detection detection = ProjectDetector::detect(folder);
    // A start command would need a script written, which adding several at
    // once does not do: such a project, like one nothing was found for,
    // opens its folder until the user sets it up.
    const LaunchAction launch = detection.launch.kind == Detection::Launch::Kind::existing
        ? detection.launch.action
        : LaunchAction{LaunchKind::folder, folder};
    // Read once, so both timestamps of the record are identical.
    const QString now = timestampNow();
    return ProjectRecord(QUuid::createUuid(),
                         detection.name.isEmpty() ? QFileInfo(folder).fileName() : detection.name,
                         detection.summary, detection.source, folder, launch, std::nullopt, detection.iconPath,
                         false, now, now);
}

int BulkAddSheetState::addPicked()
{
    if (!canAdd() || !m_store)
        return 0;
    // Stays set after the run, which keeps canAdd() false and makes later calls return 0. The
    // signal that follows is the one canAdd and adding notify through.
    m_adding = true;
    emit pickedChanged();

    QStringList added;
    QString failure;
    for (const Candidate &candidate : std::as_const(m_candidates)) {
        if (!m_picked.contains(candidate.path))
            continue;
        const ProjectRecord record = recordFor(candidate.path);
        // Counts as stored only when save returns true and leaves no error message. With three
        // ticked and the second refused, the result is 2, the notice says "Added 2 imlets" and the
        // second's error is shown.
        if (m_store->save(record, true, true) && m_store->errorMessage().isEmpty())
            added << candidate.name;
        else
            failure = m_store->errorMessage();
    }
    // A later save that went through clears the store's error, so the last
    // refusal is put back for the window to show.
    if (!failure.isEmpty())
        m_store->setErrorMessage(failure);
    if (added.size() == 1)
        m_store->setNotice(QStringLiteral("Added ") + added.first());
    else if (added.size() > 1)
        m_store->setNotice(QStringLiteral("Added %1 imlets").arg(added.size()));
    return int(added.size());
}

int BulkAddSheetState::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, meaning a row, has no children.
    return parent.isValid() ? 0 : int(m_candidates.size());
}

QVariant BulkAddSheetState::data(const QModelIndex &index, int role) const
{
    // Rejects invalid or out-of-range indexes and those of another model, which keeps the at()
    // below within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Candidate &candidate = m_candidates.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return candidate.name;
    case HintsRole:
        return candidate.hints.join(QStringLiteral(" · "));
    case PickedRole:
        return m_picked.contains(candidate.path);
    case PathRole:
        return candidate.path;
    default:
        return {};
    }
}

QHash<int, QByteArray> BulkAddSheetState::roleNames() const
{
    return {{NameRole, "name"}, {HintsRole, "hints"}, {PickedRole, "picked"}, {PathRole, "path"}};
}
