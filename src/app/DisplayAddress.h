#pragma once

#include <QString>
#include <QUrl>

// How an address is shown to the user: host, colon and port
// ("localhost:5173"), the host alone when the address names no port, and the
// whole address when it has no host (a file).
QString displayAddress(const QUrl &url);
