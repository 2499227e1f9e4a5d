#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the main window shows beside its sidebar.
enum class ImletPage {
    projects,
    gallery,
    running,
    ports,
    network,
};

namespace ImletPages {

const QList<ImletPage> &allCases();
QString rawValue(ImletPage page);
// Exactly the raw values; nothing for any other text.
std::optional<ImletPage> fromRawValue(const QString &text);

} // namespace ImletPages
