/*
 * Loads each file of kQmlFiles as a test of its own, with a started store, and fails on load
 * errors, engine warnings or caught messages.
 */
#include "QmlFiles.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/ViewHost.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <cctype>
#include <memory>

namespace {

// Combines the sandbox with the file name that gtest passes to each instance.
class QmlFiles : public Sandbox, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(QmlFiles, LoadsWithoutWarnings)
{
    MessageCatcher catcher;
    QQmlEngine engine;
    setUpQmlEngine(engine);
    QStringList engineWarnings;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &errors) {
        for (const QQmlError &e : errors)
            engineWarnings << e.toString();
    });

    // Declared before the object that uses it, so it is destroyed after that object.
    RegistryStore store(registryPath());
    store.start();
    const QString file = QString::fromUtf8(GetParam());
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Imlet/") + file));
    ASSERT_FALSE(component.isError()) << component.errorString().toStdString();
    std::unique_ptr<QObject> object(createWithStore(component, &store));
    ASSERT_TRUE(object) << component.errorString().toStdString();
    // Lets work queued during creation run, so that its warnings are caught too.
    QCoreApplication::processEvents();

    EXPECT_TRUE(engineWarnings.isEmpty()) << engineWarnings.join('\n').toStdString();
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Module, QmlFiles, ::testing::ValuesIn(kQmlFiles),
                         [](const auto &info) {
                             std::string name = info.param;
                             // gtest allows only letters, digits and underscores here: a path such
                             // as app/ProjectIcon.qml becomes app_ProjectIcon_qml. The cast is
                             // needed because isalnum is undefined for negative values.
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}
