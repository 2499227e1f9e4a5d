#include "TerminalQuestionSheetState.h"

#include "Defaults.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The picture an Icon= value names: a path as it is, else the theme name
// in the hicolor theme every icon theme falls back to, or in pixmaps.
QString iconFile(const QString &icon)
{
    if (icon.isEmpty())
        return {};
    if (icon.startsWith(QLatin1Char('/')))
        return QFileInfo::exists(icon) ? icon : QString();
    static const QStringList places{
        QStringLiteral("icons/hicolor/48x48/apps/%1.png"),   QStringLiteral("icons/hicolor/scalable/apps/%1.svg"),
        QStringLiteral("icons/hicolor/64x64/apps/%1.png"),   QStringLiteral("icons/hicolor/128x128/apps/%1.png"),
        QStringLiteral("icons/hicolor/256x256/apps/%1.png"), QStringLiteral("pixmaps/%1.png"),
        QStringLiteral("pixmaps/%1.svg")};
    for (const QString &place : places) {
        const QString found = QStandardPaths::locate(QStandardPaths::GenericDataLocation, place.arg(icon));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QVariantMap appValue(const ExternalApps::App &app)
{
    const QString icon = iconFile(ExternalApps::iconName(app));
    return {{QStringLiteral("id"), app.id},
            {QStringLiteral("name"), app.name},
            {QStringLiteral("iconSource"), icon.isEmpty() ? QString() : QUrl::fromLocalFile(icon).toString()}};
}

}

TerminalQuestionSheetState::TerminalQuestionSheetState(QObject *parent)
    : QObject(parent)
    , m_terminals(ExternalApps::scriptTerminals())
{
}

void TerminalQuestionSheetState::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    emit storeChanged();
}

QVariantList TerminalQuestionSheetState::terminalsForQml() const
{
    QVariantList values;
    for (const ExternalApps::App &each : m_terminals)
        values << appValue(each);
    return values;
}

bool TerminalQuestionSheetState::answer(int index)
{
    if (index < 0 || index >= m_terminals.size())
        return false;
    const ExternalApps::App terminal = m_terminals.at(index);
    // Saved before the action runs, so an action that needs a terminal
    // again finds this one instead of asking.
    Defaults::shared().setValue(ExternalApps::terminalKey, terminal.id);
    if (m_store)
        m_store->answerTerminalQuestion(terminal);
    return true;
}
