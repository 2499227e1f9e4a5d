#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// Imlet's icon in the system tray: the mark drawn small and flat in one ink,
// a rounded square with a dot in a ring cut out of its top-right corner,
// and the number of running imlets as a badge. Trays do not tint icons, so
// there is an ink for light panels and one for dark ones.
namespace MenuBarIcon {

enum class Ink { dark, light };

// The pixel sizes trays ask for.
inline constexpr int sizes[] = {16, 22, 24, 32};

// The badge for `count` runs: none for 0, the number up to 99, "99+" beyond,
// where it would no longer fit.
QString badgeText(int count);

// The icon at `pixels` × `pixels`, drawn on the 18-unit grid it was designed on.
QImage image(int pixels, Ink ink, const QString &badge = {});
// Every size of the icon.
QIcon icon(Ink ink, int count);
// The ink that shows on a panel drawn light or dark.
inline Ink inkFor(bool darkPanel)
{
    return darkPanel ? Ink::light : Ink::dark;
}

}
