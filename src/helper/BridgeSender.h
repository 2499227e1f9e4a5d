#pragma once

#include "CLICommand.h"
#include "CLIOutcome.h"

#include <QString>

#include <chrono>

// Sends a command to the running application as a method call on its
// well-known name, and waits for the answer: what became of the command, or
// why no answer came. The application answers only once the command has
// been carried out or refused.
namespace BridgeSender {

struct Answer {
    enum class Kind {
        answered,    // `outcome` says what the application did
        denied,      // the application would not take a command from us
        quit,        // the application left the bus without answering
        noAnswer,    // the wait ran out while the application was still there
        unreachable, // the bus could not deliver the call
    };
    Kind kind = Kind::unreachable;
    CLIOutcome outcome;
    // The bus's own words, for `denied` and `unreachable`.
    QString detail;
};

Answer ask(const CLICommand &command, std::chrono::milliseconds wait);

}
