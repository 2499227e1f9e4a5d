#include "DesktopOpener.h"

#include <QDesktopServices>

namespace {

class SystemOpener final : public DesktopOpener
{
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

DesktopOpener *s_override = nullptr;

}

DesktopOpener &DesktopOpener::shared()
{
    static SystemOpener system;
    return s_override ? *s_override : system;
}

void DesktopOpener::setShared(DesktopOpener *opener)
{
    s_override = opener;
}
