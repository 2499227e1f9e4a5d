#pragma once

#include <QList>
#include <QMap>
#include <QString>

// Masks the settings values a project's program may print before its output
// leaves the computer: every value of the environment it was started with,
// and of the `.env*` files in its folder, that is longer than 6 characters
// becomes "«redacted NAME»". Shorter values ("true", "3000", "dev") are so
// common in ordinary text that masking them would garble it and hide little.
// The values live in the mask only while it is used; it has no way to show
// them, and nothing writes them anywhere.
class SecretMask
{
public:
    static constexpr qsizetype longestKept = 6;

    SecretMask() = default;
    // The values of `environment` and of the settings files in `folder` ("~"
    // expanded; empty for none). Files that cannot be read count as empty.
    static SecretMask forProject(const QString &folder, const QMap<QString, QString> &environment);

    // Adds the variables of one settings file's text.
    void addSettingsText(const QString &text);
    void add(const QString &name, const QString &value);

    // `text` with each value masked. Values that overlap in the text are
    // masked as one, under the name of the one that begins first (of those,
    // the longest), so a value that holds another is masked whole.
    QString apply(const QString &text) const;

    // The settings files of a project folder: its plain files whose names
    // begin with ".env", in name order.
    static QStringList settingsFiles(const QString &folder);

private:
    struct Secret {
        QString name;
        QString value;
    };
    QList<Secret> m_secrets;
};
