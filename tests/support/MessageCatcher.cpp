/*
 * Replaces Qt's message handler for the object's lifetime and sorts each message by severity and
 * category. The handler is static and finds its catcher through s_current, so nested catchers must
 * be destroyed in the reverse order of their making.
 */
#include "MessageCatcher.h"

MessageCatcher::MessageCatcher(const char *category)
    : m_category(category)
    , m_outer(s_current)
{
    s_current = this;
    m_previous = qInstallMessageHandler(&MessageCatcher::handle);
}

MessageCatcher::~MessageCatcher()
{
    qInstallMessageHandler(m_previous);
    s_current = m_outer;
}

void MessageCatcher::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    MessageCatcher *catcher = s_current;
    const bool counts = type != QtDebugMsg && type != QtInfoMsg;
    if (catcher && catcher->m_category.isEmpty()) {
        if (counts)
            catcher->m_messages.append(message);
        // Without a category, debug and info messages are dropped rather than passed on.
        return;
    }
    if (catcher && counts && context.category && catcher->m_category == context.category) {
        catcher->m_messages.append(message);
        return;
    }
    if (catcher && catcher->m_previous)
        catcher->m_previous(type, context, message);
}
