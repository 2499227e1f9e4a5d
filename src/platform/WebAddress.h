#pragma once

#include <QString>

// Whether `text` is a web address: http or https, in any letter case, with a
// host. Spaces around it do not count; inside, the address is read strictly,
// so a space or a character an address cannot hold makes it none. Texts come
// from a registry other programs write too, and only a web address may go to
// the desktop's opener: never file:, javascript: or another scheme.
bool isWebAddress(const QString &text);
