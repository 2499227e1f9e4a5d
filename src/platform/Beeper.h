#pragma once

// The desktop's alert sound, for an action that has nothing to act on. Tests
// put a recording fake in place of the desktop's.
class Beeper
{
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;

    // The beeper in use: the desktop's, unless a test set another.
    static Beeper &shared();
    // Puts `beeper` in place (not owned); nullptr goes back to the desktop's.
    static void setShared(Beeper *beeper);
};
