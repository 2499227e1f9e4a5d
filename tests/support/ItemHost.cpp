/*
 * Shows a window and fills it with items built from QML files, so a test can inspect, click or
 * photograph them. The constructor prepares the engine and waits for the window to be exposed;
 * add() then compiles a file and hangs its item under the window's content item, noting load
 * errors in a list. The free functions search the visual tree by object name and click what was
 * found.
 */
#include "ItemHost.h"

#include "QmlEngineSetup.h"
#include "Theme.h"
#include "support/WaitFor.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

ItemHost::ItemHost(QSize size)
{
    setUpQmlEngine(m_engine);
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(size);
    m_window->setColor(Theme::shared().windowBackground());
    // The window is also the connection's context, so the connection ends with it and the captured
    // pointer is not used afterwards.
    QObject::connect(&Theme::shared(), &Theme::darkChanged, m_window.get(),
                     [window = m_window.get()] { window->setColor(Theme::shared().windowBackground()); });
    m_window->show();
    waitUntil([this] { return m_window->isExposed(); });
}

ItemHost::~ItemHost()
{
    // The items go before the engine that made them.
    m_window.reset();
}

QQuickItem *ItemHost::add(const QString &file, const QVariantMap &properties, QPointF at)
{
    return add(QUrl(QStringLiteral("qrc:/Imlet/") + file), properties, at);
}

QQuickItem *ItemHost::add(const QUrl &file, const QVariantMap &properties, QPointF at)
{
    auto component = std::make_unique<QQmlComponent>(&m_engine, file);
    // Qt 6.4 crashes creating from a component that failed to compile.
    if (component->isError()) {
        m_errors << component->errorString();
        return nullptr;
    }
    QObject *object = component->createWithInitialProperties(properties);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        m_errors << component->errorString();
        delete object;
        return nullptr;
    }
    // The QObject parent makes the window's content item delete the item; the parent item set next
    // is what gets it drawn.
    item->setParent(m_window->contentItem());
    item->setParentItem(m_window->contentItem());
    item->setPosition(at);
    m_components.push_back(std::move(component));
    return item;
}

QImage ItemHost::grab()
{
    // Grabbing draws the scene as it stands now, pending changes included.
    return m_window->grabWindow();
}

void ItemHost::saveScreenshot(const QString &name)
{
    const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

// Tests the children but not `root` itself, and lists a match before the matches inside it.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            found << child;
        found << itemsNamed(child, name);
    }
    return found;
}

QQuickItem *itemNamed(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> found = itemsNamed(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

void clickCentre(QQuickWindow &window, QQuickItem *item)
{
    // A null item fails the test but leaves only this function; the caller runs on.
    ASSERT_TRUE(item);
    window.grabWindow();
    // An unscaled 40 by 20 item at (100, 50) in the scene is clicked at (120, 60).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}
