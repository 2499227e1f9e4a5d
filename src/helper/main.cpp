#include "HelperProgram.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("imlet"));
        QTextStream out(stdout);
        QTextStream err(stderr);
        HelperProgram program(out, err);
        status = program.run(QCoreApplication::arguments().mid(1));
        out.flush();
        err.flush();
    }
    // Everything the helper says has been said and every file it writes is
    // closed. Ending here skips the process's static destructors: the bus
    // connection's thread outlives them and, when a message arrives in
    // between, prints Qt warnings after the helper's own last line.
    std::fflush(nullptr);
    ::_exit(status);
}
