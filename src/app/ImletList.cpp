/*
 * Finds the project registry, decodes it and publishes the project names, the path and an error
 * text together: reload fills all three, then emits one signal.
 */
#include "ImletList.h"

#include "model/RegistryCodec.h"
#include "platform/XdgPaths.h"

#include <QFile>

ImletList::ImletList(QObject *parent)
    : QObject(parent)
{
    reload();
}

void ImletList::reload()
{
    const QString fromEnvironment = qEnvironmentVariable("IMLET_REGISTRY");
    m_registryPath = fromEnvironment.isEmpty() ? XdgPaths::imletDataFolder() + QStringLiteral("/projects.json")
                                               : XdgPaths::expandTilde(fromEnvironment);
    m_names.clear();
    m_errorMessage.clear();

    QFile file(m_registryPath);
    // A registry that does not exist is no error: names and message both stay empty. As both were
    // cleared above, a failed read leaves no earlier names beside its message.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            m_errorMessage = QStringLiteral("The project registry could not be read: %1").arg(file.errorString());
        } else {
            const auto decoded = RegistryCodec::decode(file.readAll());
            if (!decoded)
                m_errorMessage = QStringLiteral("The project registry could not be read. %1").arg(decoded.error);
            else
                for (const ProjectRecord &record : decoded.registry->projects)
                    m_names << record.name;
        }
    }
    emit changed();
}
