// Plays a launch of the application for the single-instance tests: takes the
// bus name to use and the launch's arguments, and prints what became of it:
// "primary" (then one "received [...]" line per hand-off, as a JSON array),
// "alone", "handed off", or "failed: <why>".
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: instance-standin BUS-NAME [ARGUMENT...]\n");
        return 2;
    }
    const QString name = arguments.takeFirst();

    const QDBusConnection bus = QDBusConnection::sessionBus();
    SingleInstance instance(bus, name, SenderUidLookup::onBus(bus));
    QObject::connect(&instance, &SingleInstance::activated, [](const QStringList &handed) {
        say("received " + QJsonDocument(QJsonArray::fromStringList(handed)).toJson(QJsonDocument::Compact));
    });

    switch (instance.start(arguments)) {
    case SingleInstance::Role::Primary:
        say("primary");
        return app.exec();
    case SingleInstance::Role::Alone:
        say("alone");
        return 0;
    case SingleInstance::Role::HandedOff:
        say("handed off");
        return 0;
    case SingleInstance::Role::HandOffFailed:
        say("failed: " + instance.failure().toUtf8());
        return 1;
    }
    return 1;
}
