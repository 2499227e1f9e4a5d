#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include "ContentViewState.h"
#include "ReceivedImletRow.h"
#include "SidebarSectionModel.h"

class ReceivedImletRowsModel;
class SidebarRowsModel;

// What the sidebar of the main window shows besides the window's own state:
// its page entries with their counts, its two sections of imlet rows and
// the section of imlets others share with the user, in one list, the headers' texts, the footer's count, and the choices
// of the sort and appearance menus. It keeps nothing of its own; every value
// is read from the window's state, the store and the settings when asked,
// and the signals say when to ask again.
class SidebarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ContentViewState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(SidebarSectionModel *favorites READ favorites CONSTANT)
    Q_PROPERTY(SidebarSectionModel *others READ others CONSTANT)
    // The favourites, the others, then "Shared with me" ("shared"), each led
    // by a header row while it has rows (SidebarRowsModel).
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    // Each shown page entry as {page, symbol, title, running, attention,
    // dimmed}.
    Q_PROPERTY(QVariantList pages READ pages NOTIFY pagesChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY footerTextChanged)
    Q_PROPERTY(QString othersTitle READ othersTitle NOTIFY sectionsChanged)
    // Whether there is any row to list; without one the empty state shows.
    Q_PROPERTY(bool hasRows READ hasRows NOTIFY sectionsChanged)
    Q_PROPERTY(QString sortHelp READ sortHelp NOTIFY sortChanged)
    // Each order as {value, title, checked}, in menu order.
    Q_PROPERTY(QVariantList sortChoices READ sortChoices NOTIFY sortChanged)
    Q_PROPERTY(QString appearanceSymbol READ appearanceSymbol NOTIFY appearanceChanged)
    // Each appearance as {value, title, checked}, in menu order.
    Q_PROPERTY(QVariantList appearanceChoices READ appearanceChoices NOTIFY appearanceChanged)

public:
    static constexpr QLatin1StringView appearanceKey{"appearance"};

    explicit SidebarModel(QObject *parent = nullptr);
    ~SidebarModel() override;

    ContentViewState *state() const { return m_state; }
    void setState(ContentViewState *state);
    SidebarSectionModel *favorites() const { return m_favorites; }
    SidebarSectionModel *others() const { return m_others; }
    QAbstractItemModel *rows() const;

    QVariantList pages() const;
    QString footerText() const;
    QString othersTitle() const;
    bool hasRows() const;
    QString sortHelp() const;
    QVariantList sortChoices() const;
    QString appearanceSymbol() const;
    QVariantList appearanceChoices() const;

    // Stores the order or appearance of that raw value; another text
    // changes nothing.
    Q_INVOKABLE void chooseSort(const QString &value);
    Q_INVOKABLE void chooseAppearance(const QString &value);

    // The imlets others share with the user, as the sharing center has
    // them; without one the list stays empty.
    void setReceived(const QList<ReceivedImletRow::Entry> &received);
    ReceivedImletRowsModel *received() const { return m_received; }
    // A click on a received imlet's row, by its identity.
    Q_INVOKABLE void openReceived(const QString &identity);
    // Carries out the item of a received imlet's menu; false when its menu
    // does not hold it now.
    Q_INVOKABLE bool triggerReceived(const QString &identity, const QString &key);

    // Where the imlet's row stands in `rows`; -1 when it is not listed.
    Q_INVOKABLE int rowOf(const QString &id) const;

    // The row's actions, by the imlet's id text.
    Q_INVOKABLE void select(const QString &id);
    Q_INVOKABLE void launch(const QString &id);
    Q_INVOKABLE void toggleFavorite(const QString &id);
    // The items of the imlet's context menu as it stands now, each as
    // {key, title, enabled, destructive, separator}; empty for an id that
    // names no imlet.
    Q_INVOKABLE QVariantList menuItems(const QString &id) const;
    // Carries out the menu item; false when the imlet's menu does not hold
    // it now.
    Q_INVOKABLE bool trigger(const QString &id, const QString &key);

signals:
    void stateChanged();
    void pagesChanged();
    void footerTextChanged();
    void sectionsChanged();
    void sortChanged();
    void appearanceChanged();
    // What only the sharing center can do for a received imlet, by its
    // identity: open it, write to its owner, take it off the list.
    void receivedOpenRequested(const QString &identity);
    void feedbackRequested(const QString &identity);
    void receivedRemoveRequested(const QString &identity);

private:
    RegistryStore *store() const;
    std::optional<ProjectRecord> record(const QString &id) const;
    void followStore();
    // The received imlets of the store's sharing center, as rows.
    void updateReceived();
    std::optional<ReceivedImlet> receivedItem(const QString &identity) const;

    QPointer<ContentViewState> m_state;
    QPointer<RegistryStore> m_store;
    QPointer<SharingCenter> m_center;
    SidebarSectionModel *m_favorites;
    SidebarSectionModel *m_others;
    ReceivedImletRowsModel *m_received;
    SidebarRowsModel *m_rows;
};
