// Answers what the desktop's application list says, one question per run,
// so that each test asks GIO in a process whose folders it set up itself:
// GIO reads the folders of the desktop entries once per process.
//
//   app-info-lister type CONTENT-TYPE   the applications, one per line, then
//                                       "default" and the default's line
//   app-info-lister file PATH           the file's content type
#include "AppInfoSource.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

QString line(const AppInfoSource::App &app)
{
    return app.entry + QLatin1Char('\t') + app.name + QLatin1Char('\t') + app.icon;
}

}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3)
        return 2;
    QTextStream out(stdout);
    AppInfoSource &source = AppInfoSource::shared();
    if (arguments[1] == QLatin1String("file")) {
        out << source.contentTypeOfFile(arguments[2]) << '\n';
        return 0;
    }
    for (const AppInfoSource::App &app : source.appsFor(arguments[2]))
        out << line(app) << '\n';
    if (const std::optional<AppInfoSource::App> preferred = source.defaultFor(arguments[2]))
        out << "default\n" << line(*preferred) << '\n';
    return 0;
}
