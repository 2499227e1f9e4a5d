#include "OrphanReaper.h"

#include <QDir>
#include <QFile>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

OrphanReaper::OrphanReaper()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { reap(); });
    m_timer.start(100);
}

OrphanReaper::~OrphanReaper()
{
    m_timer.stop();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

void OrphanReaper::reap()
{
    const pid_t self = ::getpid();
    const auto now = std::chrono::steady_clock::now();
    std::map<pid_t, std::chrono::steady_clock::time_point> seen;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields.at(0) != "Z" || fields.at(1).toInt() != self)
            continue;
        const auto it = m_seen.find(pid);
        const auto since = it == m_seen.end() ? now : it->second;
        if (now - since >= 1s)
            ::waitpid(pid, nullptr, WNOHANG);
        else
            seen[pid] = since;
    }
    m_seen = std::move(seen);
}
