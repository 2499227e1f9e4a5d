#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the warnings and errors Qt prints while it lives, so a test fails
// on one that would otherwise only scroll past on standard error. Given a
// logging category, it collects only that category's and passes the rest on.
class MessageCatcher
{
public:
    explicit MessageCatcher(const char *category = nullptr);
    ~MessageCatcher();

    MessageCatcher(const MessageCatcher &) = delete;
    MessageCatcher &operator=(const MessageCatcher &) = delete;

    const QStringList &messages() const { return m_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    static inline MessageCatcher *s_current = nullptr;
    QStringList m_messages;
    QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    MessageCatcher *m_outer = nullptr;
};
