#include "HelperProgram.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("imlet"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    HelperProgram program(out, err);
    return program.run(QCoreApplication::arguments().mid(1));
}
