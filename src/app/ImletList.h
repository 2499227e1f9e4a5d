#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>

// The names of the imlets in the registry, read once at start. It stands in
// for the registry store until the store and the real main window exist.
class ImletList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QStringList names READ names NOTIFY changed)
    Q_PROPERTY(QString registryPath READ registryPath NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)

public:
    explicit ImletList(QObject *parent = nullptr);

    QStringList names() const { return m_names; }
    QString registryPath() const { return m_registryPath; }
    QString errorMessage() const { return m_errorMessage; }

    Q_INVOKABLE void reload();

signals:
    void changed();

private:
    QStringList m_names;
    QString m_registryPath;
    QString m_errorMessage;
};
