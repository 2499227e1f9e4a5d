#include "Beeper.h"

#include <QApplication>

namespace {

// The platform's bell; on some Wayland desktops it makes no sound at all.
class SystemBeeper final : public Beeper
{
public:
    void beep() override { QApplication::beep(); }
};

Beeper *s_override = nullptr;

} // namespace

Beeper &Beeper::shared()
{
    static SystemBeeper system;
    return s_override ? *s_override : system;
}

void Beeper::setShared(Beeper *beeper)
{
    s_override = beeper;
}
