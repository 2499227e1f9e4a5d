#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// Imlet writes every UUID in the 36-character upper-case form with hyphens.
QString uuidText(const QUuid &id);

// Reads exactly that form, in either letter case; braces, missing hyphens and
// other spellings QUuid would take are refused.
std::optional<QUuid> parseUuid(QStringView text);
