#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include "ExternalApps.h"
#include "RegistryStore.h"

// The terminal question's tiles and its answer. The tiles are the terminals
// that can run Imlet's scripts, as installed when the sheet was made. A
// tile's answer becomes the Terminal setting, so the next session action
// does not ask again, and then runs the waiting action with that terminal.
// Closing the sheet any other way goes through the window's dismissal,
// which drops the question and runs its cancel path.
class TerminalQuestionSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // One map a tile: id, name and iconSource (the URL of the picture its
    // desktop entry names, empty when there is none).
    Q_PROPERTY(QVariantList terminals READ terminalsForQml CONSTANT)

public:
    explicit TerminalQuestionSheetState(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);

    const QList<ExternalApps::App> &terminals() const { return m_terminals; }
    QVariantList terminalsForQml() const;

    // Saves the tile's terminal as the setting and answers the store's
    // question with it. False for a row that is not a tile.
    Q_INVOKABLE bool answer(int index);

signals:
    void storeChanged();

private:
    QPointer<RegistryStore> m_store;
    QList<ExternalApps::App> m_terminals;
};
