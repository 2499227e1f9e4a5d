#pragma once

#include <QByteArray>
#include <QString>

// The freedesktop Secret Service (a keyring daemon on the session bus), for
// one item named by a service and an account. Calls block until the daemon
// answers; the daemon may ask the user to unlock the keyring first.
namespace SecretServiceClient {

// Whether the session bus has a Secret Service running or able to start.
bool sessionHasOne();

struct Lookup {
    enum class Outcome {
        found,
        absent, // the service answered, and there is no such item
        failed, // no service, a locked keyring the user did not open, a bus error
    };
    Outcome outcome = Outcome::failed;
    QByteArray secret;
    QString error;
};

Lookup lookup(const QString &service, const QString &account);

// Stores the item, replacing one with the same service and account in one
// step (the old one is never deleted first). Returns whether the service
// took it; `error` says why not.
bool store(const QString &service, const QString &account, const QString &label, const QByteArray &secret,
           QString *error = nullptr);

// Forgets the connection to the daemon, which otherwise stays bound to the
// daemon that first answered, for the life of the process; the next call
// finds whichever daemon owns the name then. Tests that start and stop a
// daemon need it.
void disconnect();

}
