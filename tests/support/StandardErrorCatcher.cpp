/*
 * Points the standard error descriptor at a temporary file and keeps a duplicate of the old one in
 * m_saved, where -1 means already restored.
 */
#include "StandardErrorCatcher.h"

#include <cstdio>
#include <unistd.h>

StandardErrorCatcher::StandardErrorCatcher()
{
    m_file.open();
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(m_file.handle(), STDERR_FILENO);
}

StandardErrorCatcher::~StandardErrorCatcher()
{
    restore();
}

QString StandardErrorCatcher::text()
{
    restore();
    m_file.seek(0);
    return QString::fromLocal8Bit(m_file.readAll());
}

void StandardErrorCatcher::restore()
{
    if (m_saved < 0)
        return;
    // Flushed first, so buffered text still lands in the file.
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    m_saved = -1;
}
