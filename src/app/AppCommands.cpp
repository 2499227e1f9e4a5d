/*
 * Keeps one process-wide object, made on first use, for C++ and QML alike.
 */
#include "AppCommands.h"

#include <QCoreApplication>

AppCommands &AppCommands::shared()
{
    static AppCommands *const commands = [] {
        auto *made = new AppCommands;
        // The first use may come from another thread; the object still belongs to the
        // application's.
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *commands;
}

AppCommands *AppCommands::create(QQmlEngine *, QJSEngine *)
{
    AppCommands *commands = &shared();
    // Without this the QML engine could delete an object that C++ still uses.
    QJSEngine::setObjectOwnership(commands, QJSEngine::CppOwnership);
    return commands;
}

void AppCommands::setSessionsFocused(bool focused)
{
    if (m_sessionsFocused == focused)
        return;
    m_sessionsFocused = focused;
    emit sessionsFocusedChanged();
}
