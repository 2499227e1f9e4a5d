#include "CLIBridge.h"

#include "model/UuidText.h"

#include <QDBusMessage>
#include <QVariant>

#include <unistd.h>

const QString CLIBridge::kPath = QStringLiteral("/app/imlet/cli");
const QString CLIBridge::kInterface = QStringLiteral("app.imlet.cli");
const QString CLIBridge::kMember = QStringLiteral("command");

std::optional<CLIBridge::Command> CLIBridge::parse(const QString &text)
{
    const QChar space(u' ');
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == space)
        ++start;
    const qsizetype gap = text.indexOf(space, start);
    if (start == text.size() || gap < 0)
        return std::nullopt;
    // Everything after the one space, as it stands: a second space or a
    // trailing one makes it no id.
    const QStringView rest = QStringView(text).mid(gap + 1);
    const std::optional<QUuid> id = parseUuid(rest);
    if (!id)
        return std::nullopt;
    return Command{text.mid(start, gap - start), *id};
}

CLIBridge::CLIBridge(const QDBusConnection &bus, std::unique_ptr<SenderUidLookup> uids,
                     std::function<void(const QString &)> received, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_uids(std::move(uids))
    , m_received(std::move(received))
{
    // A slot that takes only the message hears the signal whatever its
    // arguments, so a malformed one is seen, and dropped, here.
    m_listening = m_bus.isConnected()
        && m_bus.connect(QString(), kPath, kInterface, kMember, this, SLOT(deliver(QDBusMessage)));
}

void CLIBridge::setSenderUidLookup(std::unique_ptr<SenderUidLookup> uids)
{
    m_uids = std::move(uids);
}

void CLIBridge::deliver(const QDBusMessage &message)
{
    if (message.type() != QDBusMessage::SignalMessage || message.arguments().size() != 1)
        return;
    const QVariant argument = message.arguments().constFirst();
    if (argument.typeId() != QMetaType::QString)
        return;
    if (!m_uids)
        return;
    const std::optional<uint> uid = m_uids->uidOf(message.service());
    if (!uid || *uid != ::getuid())
        return;
    if (m_received)
        m_received(argument.toString());
}
