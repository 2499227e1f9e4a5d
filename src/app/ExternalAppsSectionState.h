#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantList>

#include "ExternalApps.h"

// The settings' "Apps" section: the Editor and Terminal pickers and the
// text under them. Rows are maps of title, value and divider (a line
// between rows, not a choice). The editors are read when the section is
// made and again after the user adds one with "Other…"; the terminals are
// read once. The selections and the footnote follow the saved choices.
class ExternalAppsSectionState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariantList editorRows READ editorRows NOTIFY editorsChanged)
    Q_PROPERTY(int editorIndex READ editorIndex NOTIFY editorsChanged)
    Q_PROPERTY(QVariantList terminalRows READ terminalRows CONSTANT)
    Q_PROPERTY(int terminalIndex READ terminalIndex NOTIFY terminalChanged)
    Q_PROPERTY(QString footnote READ footnote NOTIFY terminalChanged)

public:
    static inline const QString otherValue = QStringLiteral("other");

    explicit ExternalAppsSectionState(QObject *parent = nullptr);

    QVariantList editorRows() const;
    int editorIndex() const;
    QVariantList terminalRows() const;
    int terminalIndex() const;
    QString footnote() const { return ExternalApps::terminalFootnote(); }

    // Saves the row's editor. True when the row is "Other…": the view then
    // asks for a file and hands it to useCustomEditor().
    Q_INVOKABLE bool chooseEditor(int row);
    // The file picked for "Other…"; an empty URL is a cancelled pick and
    // leaves every setting as it was.
    Q_INVOKABLE void useCustomEditor(const QUrl &file);
    Q_INVOKABLE void chooseTerminal(int row);

signals:
    void editorsChanged();
    void terminalChanged();

private:
    QList<ExternalApps::App> m_editors;
    QList<ExternalApps::App> m_terminals;
};
