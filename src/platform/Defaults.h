#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QFileSystemWatcher;

// The user's settings, kept in an INI file in Imlet's config folder. INI keeps
// every value as text, so the typed reads parse what they find and answer
// "nothing" for a value of another type, as if the key were not set.
class Defaults : public QObject
{
    Q_OBJECT

public:
    static Defaults &shared();

    // Opens the settings file again at the place the environment names now;
    // tests call it after pointing XDG_CONFIG_HOME at a fresh folder.
    static void reload();

    QString filePath() const;

    Q_INVOKABLE QVariant value(const QString &key) const;
    Q_INVOKABLE bool contains(const QString &key) const;
    // A bool or a number is kept as the text the file will hold, so value()
    // answers alike before and after a restart. valueChanged comes only when
    // the stored value really changes.
    Q_INVOKABLE void setValue(const QString &key, const QVariant &value);
    Q_INVOKABLE void remove(const QString &key);

    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> integerValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    // A map whose every value reads as an integer; nothing when the key holds
    // anything else.
    std::optional<QMap<QString, qint64>> integerMap(const QString &key) const;

    void sync();

signals:
    // Also for a change another process (another Imlet, the helper) wrote
    // into the file, once the file shows it.
    void valueChanged(const QString &key);

private:
    explicit Defaults(QObject *parent = nullptr);
    ~Defaults() override;
    void open();
    void keepFilePrivate();
    void watchFile();
    void takeOutsideChanges();

    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
};
