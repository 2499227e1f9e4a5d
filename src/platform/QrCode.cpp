#include "QrCode.h"

#include <qrencode.h>

#include <memory>

namespace QrCode {

namespace {

struct CodeFree {
    void operator()(QRcode *code) const { QRcode_free(code); }
};

}

QImage image(const QByteArray &message, int size, int quietModules)
{
    if (size <= 0 || message.isEmpty() || quietModules < 0)
        return {};
    const std::unique_ptr<QRcode, CodeFree> code(QRcode_encodeData(
        int(message.size()), reinterpret_cast<const unsigned char *>(message.constData()), 0, QR_ECLEVEL_M));
    if (!code)
        return {};
    const int modules = code->width;
    const int side = modules + 2 * quietModules;
    QImage small(side, side, QImage::Format_Mono);
    small.setColor(0, qRgb(255, 255, 255));
    small.setColor(1, qRgb(0, 0, 0));
    small.fill(0);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            // The lowest bit of each module's byte says whether it is dark.
            if (code->data[y * modules + x] & 1)
                small.setPixel(x + quietModules, y + quietModules, 1);
    // Scaled without smoothing: a blurred module edge is harder to read.
    return small.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

}
