#pragma once

#include <QByteArray>
#include <QImage>

// QR codes, drawn black on white with a quiet zone around them: four
// modules, as readers expect, unless the code sits on white padding of its
// own that adds to it.
namespace QrCode {

// The code of `message` (taken as bytes) at error-correction level M, drawn
// `size` × `size` pixels with hard module edges and `quietModules` of white
// around; a null image when the message does not fit a code or `size` is not
// positive.
QImage image(const QByteArray &message, int size, int quietModules = 4);

}
