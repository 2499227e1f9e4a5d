#pragma once

#include "ImletPage.h"
#include "ProjectRecord.h"
#include "SidebarSort.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <optional>

#include "RegistryStore.h"

// The state of the main window: the page it shows, the sidebar's search and
// order, the lists the sidebar draws, and which sheet or alert is in front.
// The window's views bind to it and call its operations; every rule lives
// here, where a test reaches it without a window.
//
// Sheets and alerts are presented one at a time. Each has a reason to be
// shown (an item of the store, such as a port conflict, or a request of the
// window, such as the editor); the one in front stays until it is closed,
// and then the first of the others that still has its reason comes, in a
// fixed order. So two never stack, and a request made while one is up waits
// its turn.
class ContentViewState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString page READ pageText WRITE setPageText NOTIFY pageChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(bool searchActive READ searchActive WRITE setSearchActive NOTIFY searchActiveChanged)
    Q_PROPERTY(QString sidebarSort READ sidebarSortText WRITE setSidebarSortText NOTIFY sidebarSortChanged)
    // The selected imlet's id in Imlet's text form, and its name; empty
    // when nothing is selected or the id is gone.
    Q_PROPERTY(QString selectedID READ selectedIDText NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectionChanged)
    // The first segment of the page picker: the selection's name, or "Imlet".
    Q_PROPERTY(QString pickerTitle READ pickerTitle NOTIFY selectionChanged)
    // The selected record in the store's QML form; undefined when none.
    Q_PROPERTY(QVariant selectedProjectValue READ selectedProjectValue NOTIFY selectionChanged)
    Q_PROPERTY(bool selectedRunning READ selectedRunning NOTIFY selectionChanged)
    // The sheet or alert in front ("" when none): "editor", "dockGuide",
    // "add", "error", "portConflict", "leftovers", "removeConfirmation",
    // "firstRun", "terminalQuestion", "feedback", "bulkAdd", "share",
    // "invite", "lostAccess", "addTeammate".
    Q_PROPERTY(QString presentation READ presentation NOTIFY presentationChanged)
    // The record the open editor, share sheet or removal confirmation is
    // about, as the store's QML form; undefined when none.
    Q_PROPERTY(QVariant presentedProject READ presentedProject NOTIFY presentationChanged)
    Q_PROPERTY(QString editFocus READ editFocus NOTIFY presentationChanged)
    Q_PROPERTY(QUrl droppedURL READ droppedURL NOTIFY presentationChanged)
    Q_PROPERTY(bool dropping READ dropping WRITE setDropping NOTIFY droppingChanged)
    Q_PROPERTY(bool sharingAvailable READ sharingAvailable NOTIFY storeChanged)
    // The window's undo history (a session removed from an imlet's history).
    Q_PROPERTY(QUndoStack *undoStack READ undoStack CONSTANT)
    // The imlet the presented sheet is for, as its upper-case text.
    Q_PROPERTY(QString presentedProjectID READ presentedProjectID NOTIFY presentationChanged)
    // The received imlet the feedback sheet writes about, by its identity;
    // empty when the sheet is not asked for.
    Q_PROPERTY(QString feedbackItemID READ feedbackItemID NOTIFY presentationChanged)

public:
    // The order sheets and alerts come in when several wait.
    static const QStringList &presentationOrder();

    static constexpr QLatin1StringView lastPageKey{"lastPage"};
    static constexpr QLatin1StringView didShowFirstRunKey{"didShowFirstRun"};

    explicit ContentViewState(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    // Also chooses the first page: `initialPage` when given, else the last
    // page shown unless that was the network page, else the gallery (or the
    // imlet's page without `prefersGallery`).
    void setStore(RegistryStore *store);
    void setUp(RegistryStore *store, std::optional<ImletPage> initialPage = std::nullopt, bool prefersGallery = true);

    ImletPage page() const { return m_page; }
    // Every change is remembered as "lastPage".
    void setPage(ImletPage page);
    QString pageText() const;
    void setPageText(const QString &text);

    QString search() const { return m_search; }
    void setSearch(const QString &search);
    bool searchActive() const { return m_searchActive; }
    void setSearchActive(bool active);
    SidebarSort sidebarSort() const;
    QString sidebarSortText() const;
    void setSidebarSortText(const QString &text);

    // The imlets the sidebar lists, in its order, and that list split into
    // favourites and the others.
    QList<ProjectRecord> visibleProjects() const;
    QList<ProjectRecord> favoriteProjects() const;
    QList<ProjectRecord> otherProjects() const;
    // Favourites, then the others.
    QList<ProjectRecord> sidebarOrder() const;
    // The record the detail column shows: the selection, searched for in
    // every record, visible or not.
    std::optional<ProjectRecord> selectedProject() const;
    QString selectedIDText() const;
    QString selectedName() const;
    QString pickerTitle() const;
    QVariant selectedProjectValue() const;
    bool selectedRunning() const;

    // Shared actions of the window.
    Q_INVOKABLE void show(const QString &id);
    void show(const QUuid &id);
    // Opens the editor on the record; `focus` is "" or a field the editor
    // knows ("description", "preview").
    Q_INVOKABLE void edit(const QString &id, const QString &focus = QString());
    Q_INVOKABLE void share(const QString &id);
    // The feedback sheet for an imlet someone shares with me, by the
    // received imlet's identity; nothing for one not in my list.
    Q_INVOKABLE void sendFeedback(const QString &receivedID);
    // The chat-link sheet for the imlet.
    Q_INVOKABLE void addChatLink(const QString &id);
    // The start of every request to add an imlet: the welcome sheet first,
    // once, for a user with no imlets; the add sheet otherwise.
    Q_INVOKABLE void beginAdd();
    Q_INVOKABLE void beginBulkAdd();
    // The sheet in which an invite someone sent is pasted.
    Q_INVOKABLE void addTeammate();
    // A dropped file, folder or web address; false when it is refused.
    Q_INVOKABLE bool addDropped(const QUrl &url);
    // Text dropped or pasted on the window: a web link, or the absolute path
    // of something that exists; false when it is neither or is refused.
    Q_INVOKABLE bool addText(const QString &text);
    // Ctrl+V on the window: the clipboard's text, as addText takes it.
    Q_INVOKABLE bool pasteToAdd();
    // Asks whether to remove the imlet; the answer removes that imlet, even
    // when the selection has moved on meanwhile.
    Q_INVOKABLE void requestRemove(const QString &id);
    Q_INVOKABLE void confirmRemove();
    // The page picker's first segment: the selection's page, selecting the
    // first imlet of the sidebar when nothing is selected.
    Q_INVOKABLE void chooseImletSegment();
    // The appear check of the first launch.
    Q_INVOKABLE void appeared();

    QString presentation() const { return m_presented; }
    QVariant presentedProject() const;
    QString presentedProjectID() const;
    QString feedbackItemID() const { return m_feedbackFor.value_or(QString()); }
    QString editFocus() const { return m_editFocus; }
    QUrl droppedURL() const { return m_droppedURL; }
    // Closes what is in front: `kind` must be what `presentation` says. The
    // store's item or the window's request behind it is cleared, and the
    // next waiting presentation comes.
    Q_INVOKABLE void dismiss(const QString &kind);
    // Whether a sheet or an alert is in front, for the commands that wait.
    bool isSheetShown() const { return !m_presented.isEmpty(); }

    bool dropping() const { return m_dropping; }
    void setDropping(bool dropping);
    bool sharingAvailable() const;
    QUndoStack *undoStack() { return &m_undoStack; }

signals:
    void storeChanged();
    void pageChanged();
    void searchChanged();
    void searchActiveChanged();
    void sidebarSortChanged();
    void selectionChanged();
    // The visible lists changed: the search, the order, the records, their
    // runs or their favourite marks.
    void listsChanged();
    void presentationChanged();
    void droppingChanged();

private:
    bool wants(const QString &kind) const;
    void updatePresentation();

    QPointer<RegistryStore> m_store;
    QPointer<SharingCenter> m_promptCenter;
    ImletPage m_page = ImletPage::gallery;
    QString m_search;
    bool m_searchActive = false;
    bool m_dropping = false;

    std::optional<QUuid> m_editing;
    QString m_editFocus;
    bool m_showingAdd = false;
    QUrl m_droppedURL;
    bool m_showingFirstRun = false;
    bool m_addsAfterWelcome = false;
    bool m_showingBulkAdd = false;
    bool m_addingTeammate = false;
    std::optional<QString> m_feedbackFor;
    std::optional<QUuid> m_sharing;
    std::optional<QUuid> m_removing;
    std::optional<QUuid> m_chatLinking;
    QString m_presented;
    QUndoStack m_undoStack;
};
