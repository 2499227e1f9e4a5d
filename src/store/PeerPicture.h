#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// A picture from another computer, decoded only when it is what a sender
// makes: a whole JPEG or PNG, recognised by its first and last bytes (the
// readers quietly fill in what a cut-off picture lacks), at most 512 KB, and
// decoding within 64 MB. Anything else is none.
std::optional<QImage> decodePeerPicture(const QByteArray &bytes);
