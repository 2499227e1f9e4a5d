#pragma once

class QAbstractSocket;

// Ends a TCP connection with a reset instead of an orderly close. Closing a
// socket whose peer reads nothing leaves what is still unsent with the
// kernel, which keeps offering it for minutes; a reset drops it at once,
// and the peer learns the answer was cut short.
void resetConnection(QAbstractSocket &socket);
