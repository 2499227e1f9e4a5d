#include "CLICommand.h"

#include "UuidText.h"

const QString CLICommand::kBusName = QStringLiteral("app.imlet.Imlet");
const QString CLICommand::kPath = QStringLiteral("/app/imlet/cli");
const QString CLICommand::kInterface = QStringLiteral("app.imlet.cli");
const QString CLICommand::kMember = QStringLiteral("command");

std::optional<CLICommand> CLICommand::parse(const QString &text)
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
    return CLICommand{text.mid(start, gap - start), *id};
}

QString CLICommand::text() const
{
    return word + QLatin1Char(' ') + uuidText(id);
}
