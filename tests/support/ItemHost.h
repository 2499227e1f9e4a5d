#pragma once

#include <QColor>
#include <QImage>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class QQmlComponent;
class QQuickItem;

// A shown offscreen window for trying views of the Imlet module one by one:
// items are made from the module's QML files with their properties set and
// placed where the test says, and the window's picture can be taken. The
// window is filled with the theme's window colour of the moment.
class ItemHost
{
public:
    explicit ItemHost(QSize size = QSize(400, 300));
    ~ItemHost();

    ItemHost(const ItemHost &) = delete;
    ItemHost &operator=(const ItemHost &) = delete;

    QQmlEngine &engine() { return m_engine; }
    QQuickWindow &window() { return *m_window; }

    // Makes the item of `file` ("app/StatusDot.qml") at `at`; null when it
    // does not load, with the reason in `errors()`.
    QQuickItem *add(const QString &file, const QVariantMap &properties = {}, QPointF at = {});
    // The same for a QML file anywhere, such as one of the tests' own.
    QQuickItem *add(const QUrl &file, const QVariantMap &properties = {}, QPointF at = {});
    // The window as drawn with every change so far.
    QImage grab();
    // Saves the picture as `name` in the folder IMLET_SCREENSHOT_DIR names,
    // when it names one.
    void saveScreenshot(const QString &name);

    const QStringList &errors() const { return m_errors; }

private:
    QQmlEngine m_engine;
    std::vector<std::unique_ptr<QQmlComponent>> m_components;
    std::unique_ptr<QQuickWindow> m_window;
    QStringList m_errors;
};

// Every item below `root` with the object name `name`, depth first.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name);
// The first of them; null when there is none.
QQuickItem *itemNamed(QQuickItem *root, const QString &name);

// A left click at the middle of `item` (which must be there), once the
// window has been drawn so the item stands where the click lands.
void clickCentre(QQuickWindow &window, QQuickItem *item);
