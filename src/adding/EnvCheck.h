#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Which settings a project's example file lists that neither its settings
// files nor the run environment set. It works with names alone: a value is
// looked at only to see whether it is empty, and no value ever leaves it.
namespace EnvCheck {

struct Report {
    QString example;     // the example file used, such as ".env.example"
    bool noEnvFile = false; // no settings file could be read
    QStringList missing; // in the example's order, never empty
    int listed = 0;      // how many names the example lists

    bool operator==(const Report &) const = default;

    QString message() const;
};

// In the order they are looked for.
extern const QStringList exampleFiles;
// In the order they are read.
extern const QStringList envFiles;

// The report for the project folder `folder` ("~" expanded), with the
// variables of `environment` counting as set; nothing when nothing is
// missing or there is nothing to compare against.
std::optional<Report> check(const QString &folder, const QMap<QString, QString> &environment);
// The same with the application's own environment.
std::optional<Report> check(const QString &folder);

// The names a settings file defines, in order of first appearance; with
// `requireValue`, only those given a value that is not empty.
QStringList names(const QString &text, bool requireValue);

}
