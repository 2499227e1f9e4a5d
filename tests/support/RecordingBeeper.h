#pragma once

#include "Beeper.h"

// Stands in for the desktop's alert sound while it exists and counts the
// beeps.
class RecordingBeeper : public Beeper
{
public:
    RecordingBeeper() { Beeper::setShared(this); }
    ~RecordingBeeper() override { Beeper::setShared(nullptr); }

    void beep() override { ++beeps; }

    int beeps = 0;
};
