/*
 * Sets a zero linger time before the abort, because the close itself then sends the reset; without
 * a descriptor it only aborts.
 */
#include "SocketReset.h"

#include <QAbstractSocket>

#include <sys/socket.h>

void resetConnection(QAbstractSocket &socket)
{
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor >= 0) {
        const linger now{1, 0};
        ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    socket.abort();
}
