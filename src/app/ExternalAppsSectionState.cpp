/*
 * Builds the rows of the editor and terminal pickers and turns a chosen row back into a stored
 * setting. Rows are rebuilt on each call from lists read at construction, and indices refer to
 * those rows, dividers included. A choice is written to Defaults, whose change signal comes back
 * as the picker's own signal. Choices that store nothing still emit it, so that the picker returns
 * to the current row.
 */
#include "ExternalAppsSectionState.h"

#include "Defaults.h"

namespace {

QVariantMap row(const QString &title, const QString &value)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("value"), value}, {QStringLiteral("divider"), false}};
}

QVariantMap divider()
{
    return {{QStringLiteral("title"), QString()}, {QStringLiteral("value"), QString()},
            {QStringLiteral("divider"), true}};
}

int indexOfValue(const QVariantList &rows, const QString &value)
{
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap each = rows.at(i).toMap();
        // A divider carries the same value as the Automatic row, so only its flag tells them
        // apart.
        if (!each.value(QStringLiteral("divider")).toBool() && each.value(QStringLiteral("value")).toString() == value)
            return i;
    }
    return -1;
}

}

ExternalAppsSectionState::ExternalAppsSectionState(QObject *parent)
    : QObject(parent)
    , m_editors(ExternalApps::installedEditors())
    , m_terminals(ExternalApps::installedTerminals())
{
    connect(&Defaults::shared(), &Defaults::valueChanged, this, [this](const QString &key) {
        if (key == ExternalApps::editorKey || key == ExternalApps::customEditorKey)
            emit editorsChanged();
        else if (key == ExternalApps::terminalKey)
            emit terminalChanged();
    });
}

QVariantList ExternalAppsSectionState::editorRows() const
{
    QVariantList rows;
    if (m_editors.isEmpty())
        rows << row(QStringLiteral("None installed"), QString());
    for (const ExternalApps::App &each : m_editors)
        rows << row(each.name, each.id);
    // With two editors the rows are 0 and 1 for them, 2 for the divider and 3 for Other; with
    // none, Other is row 2.
    rows << divider() << row(QStringLiteral("Other…"), otherValue);
    return rows;
}

int ExternalAppsSectionState::editorIndex() const
{
    const std::optional<ExternalApps::App> current = ExternalApps::currentEditor();
    // An editor that is not among the rows gives -1, which becomes the first row.
    return std::max(0, indexOfValue(editorRows(), current ? current->id : QString()));
}

QVariantList ExternalAppsSectionState::terminalRows() const
{
    // Automatic is row 0 and the divider row 1, so the installed terminals start at row 2.
    QVariantList rows{row(QStringLiteral("Automatic"), QString()), divider()};
    for (const ExternalApps::App &each : m_terminals)
        rows << row(each.name, each.id);
    return rows;
}

int ExternalAppsSectionState::terminalIndex() const
{
    const std::optional<ExternalApps::App> current = ExternalApps::currentTerminal();
    return std::max(0, indexOfValue(terminalRows(), current ? current->id : QString()));
}

bool ExternalAppsSectionState::chooseEditor(int index)
{
    const QVariantMap chosen = editorRows().value(index).toMap();
    // An index out of range gives an empty map and is turned away like a divider.
    if (chosen.isEmpty() || chosen.value(QStringLiteral("divider")).toBool()) {
        emit editorsChanged();
        return false;
    }
    const QString value = chosen.value(QStringLiteral("value")).toString();
    if (value == otherValue) {
        // Until a file is picked the picker shows the editor in use.
        emit editorsChanged();
        // True tells the caller that a file is still to be picked; nothing has been stored yet.
        return true;
    }
    Defaults::shared().setValue(ExternalApps::editorKey, value);
    return false;
}

void ExternalAppsSectionState::useCustomEditor(const QUrl &file)
{
    // A URL that is not a local file is passed on as an empty path. The editor list is read again
    // only when the choice was accepted.
    if (ExternalApps::chooseCustomEditor(file.isLocalFile() ? file.toLocalFile() : QString()))
        m_editors = ExternalApps::installedEditors();
    emit editorsChanged();
}

void ExternalAppsSectionState::chooseTerminal(int index)
{
    const QVariantMap chosen = terminalRows().value(index).toMap();
    if (chosen.isEmpty() || chosen.value(QStringLiteral("divider")).toBool()) {
        emit terminalChanged();
        return;
    }
    Defaults::shared().setValue(ExternalApps::terminalKey, chosen.value(QStringLiteral("value")).toString());
    // Emitted directly as well, so the picker updates even if the stored value was already this
    // one.
    emit terminalChanged();
}
