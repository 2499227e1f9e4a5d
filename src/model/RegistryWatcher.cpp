/*
 * Turns file system changes around the registry into single calls of one callback. Folder watchers
 * feed schedule(), which restarts a one-shot timer, while a repeating timer fires independently of
 * them. Both timers end in call(), which first brings the watch on the link's target up to date
 * and then runs the callback. The target is watched only after followLink() has supplied a path.
 */
#include "RegistryWatcher.h"

#include "AtomicFile.h"
#include "FolderWatcher.h"
#include "QtWatchTimer.h"

#include <QDir>
#include <QFileInfo>

RegistryWatcher::RegistryWatcher(const QString &folder, std::function<void()> onChange,
                                 std::chrono::milliseconds debounce, std::chrono::milliseconds fallback,
                                 QObject *parent)
    : RegistryWatcher(folder, std::move(onChange), QtWatchTimer::maker(), debounce, fallback, parent)
{
}

// m_folder is stored absolute and cleaned so that watchLinkTarget() can compare it with the
// target's folder as plain text.
RegistryWatcher::RegistryWatcher(const QString &folder, std::function<void()> onChange,
                                 const WatchTimerMaker &makeTimer, std::chrono::milliseconds debounce,
                                 std::chrono::milliseconds fallback, QObject *parent)
    : QObject(parent)
    , m_onChange(std::move(onChange))
    , m_debounce(debounce)
    , m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
    , m_pending(makeTimer())
    , m_fallback(makeTimer())
{
    // The folder has to exist before the watcher below is set on it.
    AtomicFile::makePrivateFolder(folder);

    m_pending->setCallback([this] { call(); });

    m_source = new FolderWatcher(folder, this);
    connect(m_source, &FolderWatcher::changed, this, &RegistryWatcher::schedule);

    m_fallback->setCallback([this] { call(); });
    m_fallback->start(fallback, true);
}

RegistryWatcher::~RegistryWatcher()
{
    // Both timer callbacks capture `this`, so neither may fire once destruction has begun.
    m_pending->stop();
    m_fallback->stop();
}

bool RegistryWatcher::isWatchingFolder() const
{
    return m_source && m_source->isWatching();
}

void RegistryWatcher::schedule()
{
    m_pending->start(m_debounce, false);
}

void RegistryWatcher::followLink(const QString &registryPath)
{
    m_registryPath = registryPath;
    watchLinkTarget();
}

QString RegistryWatcher::linkTargetFolder() const
{
    return m_targetFolder;
}

void RegistryWatcher::call()
{
    // The link is followed before the callback, so a link pointed elsewhere is watched by the time
    // the owner reacts. As changes only start a timer, the target's watcher is not deleted here
    // from within its own changed() signal.
    watchLinkTarget();
    m_onChange();
}

void RegistryWatcher::watchLinkTarget()
{
    if (m_registryPath.isEmpty())
        return;
    const AtomicFile::LinkTarget target = AtomicFile::followLinks(m_registryPath);
    QString folder;
    // A plain file or a link that cannot be followed leaves `folder` empty, which drops any
    // earlier second watch below.
    if (target.isLink && target.error.isEmpty()) {
        folder = QDir::cleanPath(QFileInfo(target.path).absolutePath());
        // A link to a file beside it needs no second watch.
        if (folder == m_folder)
            folder.clear();
    }
    // An unchanged folder is not enough to keep the watch: one that has stopped working, say
    // because its folder was removed, is made anew on the next call.
    if (folder == m_targetFolder && (folder.isEmpty() || (m_targetSource && m_targetSource->isWatching())))
        return;
    delete m_targetSource;
    m_targetSource = nullptr;
    m_targetFolder = folder;
    if (folder.isEmpty())
        return;
    m_targetSource = new FolderWatcher(folder, this);
    connect(m_targetSource, &FolderWatcher::changed, this, &RegistryWatcher::schedule);
}
