/*
 * Converts the appearance setting between its stored text, its title and the colour scheme it
 * forces. colorSchemeOverride() chains the steps from stored text to scheme, and
 * appearanceFromRaw() searches allAppearances, so a new enumerator must be added there as well.
 */
#include "Appearance.h"

QString rawValue(Appearance appearance)
{
    switch (appearance) {
    case Appearance::system: return QStringLiteral("system");
    case Appearance::light: return QStringLiteral("light");
    case Appearance::dark: return QStringLiteral("dark");
    }
    Q_UNREACHABLE();
}

std::optional<Appearance> appearanceFromRaw(const QString &raw)
{
    for (Appearance appearance : allAppearances) {
        if (rawValue(appearance) == raw)
            return appearance;
    }
    return std::nullopt;
}

QString title(Appearance appearance)
{
    // The title comes from the stored text: "system" gives "S" + "ystem". Changing a raw value
    // therefore changes the title too.
    const QString raw = rawValue(appearance);
    return raw.left(1).toUpper() + raw.mid(1);
}

std::optional<ColorScheme> colorScheme(Appearance appearance)
{
    switch (appearance) {
    case Appearance::system: return std::nullopt;
    case Appearance::light: return ColorScheme::light;
    case Appearance::dark: return ColorScheme::dark;
    }
    Q_UNREACHABLE();
}

std::optional<ColorScheme> colorSchemeOverride(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    const std::optional<Appearance> appearance = appearanceFromRaw(*stored);
    if (!appearance)
        return std::nullopt;
    return colorScheme(*appearance);
}
