#pragma once

#include "AITools.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

// The settings' AI tools rows: for each tool that takes the skill, whether it
// is here and its skill current, and the one button that installs or updates
// it. Nothing is remembered: the rows are read from the file system again
// after each install and whenever the section shows.
class AIToolsSectionState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // {tool, name, status, button} per row; `button` is "Install", "Update"
    // or empty.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The last install's failure; empty after a success.
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    // Over the tools' folders the environment names.
    explicit AIToolsSectionState(QObject *parent = nullptr);
    AIToolsSectionState(AITools tools, QObject *parent = nullptr);

    QVariantList rows() const { return m_rows; }
    QString error() const { return m_error; }

    Q_INVOKABLE void refresh();
    // Installs the skill of the tool with this raw value, then refreshes.
    Q_INVOKABLE void install(const QString &tool);

signals:
    void changed();

private:
    AITools m_tools;
    QVariantList m_rows;
    QString m_error;
};
