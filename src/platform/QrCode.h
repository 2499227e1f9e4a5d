#pragma once

#include <QByteArray>
#include <QImage>

// QR codes, drawn black on white with the quiet zone of four modules that
// readers need around them.
namespace QrCode {

// The code of `message` (taken as bytes) at error-correction level M, drawn
// `size` × `size` pixels with hard module edges; a null image when the
// message does not fit a code or `size` is not positive.
QImage image(const QByteArray &message, int size);

}
