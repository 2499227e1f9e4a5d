#include "RegistryWatcher.h"

#include "AtomicFile.h"
#include "FolderWatcher.h"
#include "QtWatchTimer.h"

RegistryWatcher::RegistryWatcher(const QString &folder, std::function<void()> onChange,
                                 std::chrono::milliseconds debounce, std::chrono::milliseconds fallback,
                                 QObject *parent)
    : RegistryWatcher(folder, std::move(onChange), QtWatchTimer::maker(), debounce, fallback, parent)
{
}

RegistryWatcher::RegistryWatcher(const QString &folder, std::function<void()> onChange,
                                 const WatchTimerMaker &makeTimer, std::chrono::milliseconds debounce,
                                 std::chrono::milliseconds fallback, QObject *parent)
    : QObject(parent)
    , m_onChange(std::move(onChange))
    , m_debounce(debounce)
    , m_pending(makeTimer())
    , m_fallback(makeTimer())
{
    AtomicFile::makePrivateFolder(folder);

    m_pending->setCallback([this] { m_onChange(); });

    m_source = new FolderWatcher(folder, this);
    connect(m_source, &FolderWatcher::changed, this, &RegistryWatcher::schedule);

    m_fallback->setCallback([this] { m_onChange(); });
    m_fallback->start(fallback, true);
}

RegistryWatcher::~RegistryWatcher()
{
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
