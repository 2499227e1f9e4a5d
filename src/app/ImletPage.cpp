/*
 * Turns each page of the main window into a fixed text and back. Reading tries the pages of
 * allCases() against rawValue(), so both directions share one spelling; a page left out of that
 * list could still be written but never read back.
 */
#include "ImletPage.h"

namespace ImletPages {

const QList<ImletPage> &allCases()
{
    static const QList<ImletPage> cases{ImletPage::projects, ImletPage::gallery, ImletPage::running, ImletPage::ports,
                                        ImletPage::network};
    return cases;
}

QString rawValue(ImletPage page)
{
    switch (page) {
    case ImletPage::projects:
        return QStringLiteral("projects");
    case ImletPage::gallery:
        return QStringLiteral("gallery");
    case ImletPage::running:
        return QStringLiteral("running");
    case ImletPage::ports:
        return QStringLiteral("ports");
    case ImletPage::network:
        return QStringLiteral("network");
    }
    return {};
}

std::optional<ImletPage> fromRawValue(const QString &text)
{
    for (ImletPage page : allCases()) {
        if (rawValue(page) == text)
            return page;
    }
    return std::nullopt;
}

} // namespace ImletPages
