#pragma once

#include "AskAI.h"
#include "ExternalApps.h"
#include "ProjectDetailState.h"
#include "ProjectRecord.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class RegistryStore;

// The buttons of an imlet page's action bar, their drop-down menus and the
// "More actions" menu, worked out afresh from the record, its run, the
// installed AI tools and the chosen editor whenever one of those changes.
// The bar is the file-or-link bar for imlets that open a file or a web
// address, the runnable bar for the others; the compactness level only
// decides which buttons show their icon alone. Every action either asks the
// page (the signals) or calls the registry store, which reports failures
// itself. Main thread only.
class ActionBarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ProjectDetailState *pageState READ pageState WRITE setPageState NOTIFY pageStateChanged)
    // 0 shows every title; 3 the fewest.
    Q_PROPERTY(int level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(bool fileBar READ isFileBar NOTIFY changed)
    // The bar's buttons in order, each as buttonValue() gives it.
    Q_PROPERTY(QVariantList items READ itemsValue NOTIFY changed)
    // The same buttons by id, for views that place each kind themselves;
    // an id the bar lacks is undefined.
    Q_PROPERTY(QVariantMap buttons READ buttonsValue NOTIFY changed)
    // The "More actions" menu's items, each as menuValue() gives it.
    Q_PROPERTY(QVariantList moreMenu READ moreMenuValue NOTIFY changed)

public:
    struct MenuItem {
        QString title;
        QString symbol;
        // What trigger() is handed; empty for a divider or a heading.
        QString action;
        bool enabled = true;
        bool divider = false;
        bool checked = false;
        bool destructive = false;

        static MenuItem separator() { return {{}, {}, {}, false, true}; }
        bool operator==(const MenuItem &) const = default;
    };

    struct Button {
        // "primary", "open", "pill", "address", "aiFile", "aiSession",
        // "showInFiles", "editor", "terminal" or "more".
        QString id;
        QString title;
        QString symbol;
        QString help;
        // What its main part does, for trigger().
        QString action;
        bool iconOnly = false;
        bool enabled = true;
        QList<MenuItem> menu;
        // The pill's copy and share texts; the address button's address.
        QString copyText;
        QString copyMenuTitle;
        QString sharedItem;
        QUrl address;

        bool operator==(const Button &) const = default;
    };

    explicit ActionBarModel(QObject *parent = nullptr);

    ProjectDetailState *pageState() const { return m_page; }
    void setPageState(ProjectDetailState *page);
    int level() const { return m_level; }
    // Held to 0…3.
    void setLevel(int level);

    bool isFileBar() const;
    const QList<Button> &bar() const { return m_bar; }
    const QList<MenuItem> &moreMenu() const { return m_more; }
    QVariantList itemsValue() const;
    QVariantMap buttonsValue() const;
    QVariantList moreMenuValue() const;
    static QVariantMap buttonValue(const Button &button);
    static QVariantMap menuValue(const MenuItem &item);

    // The AI tools whose program or desktop app is found, claude first.
    // Tests may put in their own answer.
    using ToolCheck = std::function<bool(AskAI::Tool)>;
    void setToolCheck(ToolCheck check);
    QList<AskAI::Tool> installedTools() const;

    // Carries out an action of a button or menu item.
    Q_INVOKABLE void trigger(const QString &action);
    // The editor the user picked after "Other…": it becomes the chosen
    // editor and opens what the bar's editor button opens. An empty path is a
    // cancelled pick and does nothing.
    Q_INVOKABLE void useCustomEditor(const QString &path);
    Q_INVOKABLE void useCustomEditorFile(const QUrl &file) { useCustomEditor(file.toLocalFile()); }

signals:
    void pageStateChanged();
    void levelChanged();
    void changed();

    // What only the page can do.
    void launchRequested();
    void openURLRequested(const QUrl &address);
    void revealRequested();
    void revealLogRequested();
    void shortcutRequested();
    void editRequested();
    void editFieldRequested(const QString &field);
    void deleteRequested();
    void shareRequested();
    // "Other…" in the editor menu: the view asks for an application and
    // answers with useCustomEditor().
    void chooseEditorRequested();

private:
    // Listens to the page and its store.
    void follow();
    void refresh();
    RegistryStore *store() const;
    std::optional<ProjectRecord> record() const;
    void openEditor(const ProjectRecord &record, const std::optional<ExternalApps::App> &app);

    Button openButton(const ProjectRecord &record) const;
    std::optional<Button> pill(const ProjectRecord &record) const;
    Button fileAIButton(const ProjectRecord &record, const QList<AskAI::Tool> &installed) const;
    Button sessionButton(const ProjectRecord &record, bool showToolRows, const QList<AskAI::Tool> &installed) const;
    Button editorButton(bool forFile) const;
    std::optional<Button> primaryButton(const ProjectRecord &record) const;
    std::optional<Button> addressButton() const;
    QList<MenuItem> moreItems(const ProjectRecord &record) const;

    QPointer<ProjectDetailState> m_page;
    QList<QMetaObject::Connection> m_pageConnections;
    int m_level = 0;
    ToolCheck m_toolCheck;
    QList<Button> m_bar;
    QList<MenuItem> m_more;
};
