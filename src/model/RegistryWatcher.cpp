#include "RegistryWatcher.h"

#include "AtomicFile.h"
#include "FolderWatcher.h"

RegistryWatcher::RegistryWatcher(const QString &folder, std::function<void()> onChange,
                                 std::chrono::milliseconds debounce, std::chrono::milliseconds fallback,
                                 QObject *parent)
    : QObject(parent)
    , m_onChange(std::move(onChange))
{
    AtomicFile::makePrivateFolder(folder);

    m_pending.setSingleShot(true);
    m_pending.setTimerType(Qt::PreciseTimer);
    m_pending.setInterval(debounce);
    connect(&m_pending, &QTimer::timeout, this, [this] { m_onChange(); });

    m_source = new FolderWatcher(folder, this);
    connect(m_source, &FolderWatcher::changed, this, &RegistryWatcher::schedule);

    m_fallback.setInterval(fallback);
    connect(&m_fallback, &QTimer::timeout, this, [this] { m_onChange(); });
    m_fallback.start();
}

RegistryWatcher::~RegistryWatcher()
{
    m_pending.stop();
    m_fallback.stop();
}

bool RegistryWatcher::isWatchingFolder() const
{
    return m_source && m_source->isWatching();
}

void RegistryWatcher::schedule()
{
    m_pending.start();
}
