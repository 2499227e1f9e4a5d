// The search by object paths tells locked items from missing ones; it has
// been "subject to change" since it came, and never has.
#define SECRET_API_SUBJECT_TO_CHANGE
// GLib's headers name struct members "signals", which Qt defines as a word of
// its own; they come first, before any Qt header can define it.
#include <libsecret/secret.h>

#include "SecretService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace SecretServiceClient {

namespace {

const char busName[] = "org.freedesktop.secrets";

// Items are matched by these two attributes alone; the schema's name is not
// matched, so an item stored by another tool under the same two is found.
const SecretSchema *schema()
{
    static const SecretSchema s = {
        "app.imlet.Identity",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &s;
}

QString takeError(GError *error)
{
    const QString text = error && error->message ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    g_clear_error(&error);
    return text;
}

// Empty when no item of that name is locked; otherwise why it cannot be read.
QString lockedItemError(const QByteArray &serviceText, const QByteArray &accountText)
{
    GError *error = nullptr;
    SecretService *secrets = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!secrets)
        return takeError(error);
    GHashTable *attributes = secret_attributes_build(schema(), "service", serviceText.constData(), "account",
                                                     accountText.constData(), nullptr);
    gchar **unlocked = nullptr;
    gchar **locked = nullptr;
    const gboolean searched = secret_service_search_for_dbus_paths_sync(secrets, schema(), attributes, nullptr,
                                                                        &unlocked, &locked, &error);
    const bool isLocked = locked && locked[0];
    g_strfreev(unlocked);
    g_strfreev(locked);
    g_hash_table_unref(attributes);
    g_object_unref(secrets);
    if (!searched)
        return takeError(error);
    return isLocked ? QStringLiteral("The keyring that holds the item is locked.") : QString();
}

}

bool sessionHasOne()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    if (bus->isServiceRegistered(QString::fromLatin1(busName)))
        return true;
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(QString::fromLatin1(busName));
}

Lookup lookup(const QString &service, const QString &account)
{
    Lookup result;
    if (!QDBusConnection::sessionBus().isConnected()) {
        result.error = QStringLiteral("There is no session bus.");
        return result;
    }
    GError *error = nullptr;
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    SecretValue *value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service",
                                                            serviceText.constData(), "account",
                                                            accountText.constData(), nullptr);
    if (error) {
        result.error = takeError(error);
        if (value)
            secret_value_unref(value);
        return result;
    }
    if (!value) {
        // A keyring whose unlock prompt was dismissed reads as "no such
        // item", which would let a caller replace an item it merely could
        // not open; an item that is there but locked is a failure.
        if (const QString locked = lockedItemError(serviceText, accountText); !locked.isEmpty()) {
            result.error = locked;
            return result;
        }
        result.outcome = Lookup::Outcome::absent;
        return result;
    }
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    result.secret = QByteArray(bytes, qsizetype(length));
    result.outcome = Lookup::Outcome::found;
    secret_value_unref(value);
    return result;
}

bool store(const QString &service, const QString &account, const QString &label, const QByteArray &secret,
           QString *errorText)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (errorText)
            *errorText = QStringLiteral("There is no session bus.");
        return false;
    }
    GError *error = nullptr;
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    // The value keeps its own copy, which libsecret wipes when it frees it.
    SecretValue *value = secret_value_new(secret.constData(), gssize(secret.size()), "application/octet-stream");
    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(), value, nullptr, &error, "service",
        serviceText.constData(), "account", accountText.constData(), nullptr);
    secret_value_unref(value);
    if (!stored || error) {
        if (errorText)
            *errorText = takeError(error);
        else
            g_clear_error(&error);
        return false;
    }
    return true;
}

void disconnect()
{
    secret_service_disconnect();
}

}
