#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>

// The rows of several list models with the same roles, one after the other,
// each led by a header row while it has rows at all: the sidebar's sections
// in one scrolling list, whose view makes only the rows on screen. Every
// change of a part reaches the views as that change, at the rows it takes
// in the whole list (a part's header comes and goes with its first and last
// row): inserts, removals, moves within a part and changed roles; a reset of
// a part resets the whole.
//
// A row's "rowKind" role says "header" or "row", and its "section" role the
// name of its part; a header row answers nothing else. The parts may have
// roles of their own, as long as their numbers differ.
class SidebarRowsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    struct Part {
        QAbstractItemModel *model;
        QString section;
    };
    static constexpr int rowKindRole = Qt::UserRole + 1000;
    static constexpr int sectionRole = Qt::UserRole + 1001;

    // The parts are not owned and must outlive the model, or be gone before
    // it is used again.
    explicit SidebarRowsModel(const QList<Part> &parts, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Held {
        QPointer<QAbstractItemModel> model;
        QString section;
    };

    // The rows a part takes in the whole list: its header and its own, or
    // none while it has none.
    static int span(const Held &part);
    // Where the part's span begins in the whole list.
    int offset(const QAbstractItemModel *part) const;
    void follow(QAbstractItemModel *part);

    QList<Held> m_parts;
};
