#pragma once

#include "ProjectRecord.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "RegistryStore.h"

// Adding several projects at once from a folder that holds them: the
// sub-folders one level deep that are not imlets yet, each with a few hints
// of what it holds, those that look like projects ticked, and the ticked
// ones added in one go through the store. The sheet lays out the rows (this
// model) and the texts below, and calls the operations.
class BulkAddSheetState : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool hasParent READ hasParent NOTIFY parentChanged)
    Q_PROPERTY(QString parentPath READ parentPath NOTIFY parentChanged)
    // "Projects inside ~/code. Tick the ones to add."
    Q_PROPERTY(QString intro READ intro NOTIFY parentChanged)
    Q_PROPERTY(int count READ count NOTIFY parentChanged)
    Q_PROPERTY(int pickedCount READ pickedCount NOTIFY pickedChanged)
    // "Add", or "Add 3" with three ticked.
    Q_PROPERTY(QString addTitle READ addTitle NOTIFY pickedChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY pickedChanged)
    Q_PROPERTY(bool adding READ adding NOTIFY pickedChanged)
    // Where the folder chooser opens: the home folder.
    Q_PROPERTY(QUrl startFolder READ startFolder CONSTANT)

public:
    struct Candidate {
        // The sub-folder as it was listed: the parent's path and its name.
        QString path;
        QString name;
        // At most three, in a fixed order.
        QStringList hints;

        bool operator==(const Candidate &) const = default;
    };

    enum Role { NameRole = Qt::UserRole + 1, HintsRole, PickedRole, PathRole };

    explicit BulkAddSheetState(QObject *parent = nullptr);

    // The sub-folders of `parent` worth offering, sorted by name the way a
    // file manager sorts (case ignored, digit runs by value): no hidden
    // ones, no links, no application bundles, none whose standardized path
    // is in `known`. Empty when `parent` cannot be listed.
    static QList<Candidate> scan(const QString &parent, const QSet<QString> &known);
    // What a folder holding `names` looks like: "git", the project files
    // found, "start script"; the first three.
    static QStringList hints(const QStringList &names);
    // The records' project folders, "~" expanded and standardized, so that
    // a folder stored either way is known.
    static QSet<QString> knownFolders(const QList<ProjectRecord> &records);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);

    // The folder the user chose: its candidates replace any earlier ones,
    // those with hints ticked.
    void choose(const QString &folder);
    // The same for the chooser's answer; false (nothing chosen) for an
    // address that is no local folder, and the sheet closes.
    Q_INVOKABLE bool chooseFolder(const QUrl &folder);

    static QUrl startFolder();
    bool hasParent() const { return !m_parent.isEmpty(); }
    QString parentPath() const { return m_parent; }
    QString intro() const;
    int count() const { return int(m_candidates.size()); }
    const QList<Candidate> &candidates() const { return m_candidates; }
    // The ticked candidates' paths.
    const QSet<QString> &picked() const { return m_picked; }
    int pickedCount() const { return int(m_picked.size()); }
    QString addTitle() const;
    bool canAdd() const { return !m_picked.isEmpty() && !m_adding; }
    bool adding() const { return m_adding; }

    Q_INVOKABLE void setPicked(int row, bool picked);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectNone();

    // Detects each ticked folder in list order and saves it as a new imlet,
    // selected in turn. Returns how many were stored: a save the store
    // refused is not counted, and its error stays shown after later saves
    // succeed. The notice names what was added, when anything was. Runs
    // once; later calls add nothing.
    Q_INVOKABLE int addPicked();
    // The record a folder becomes.
    static ProjectRecord recordFor(const QString &folder);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void storeChanged();
    void parentChanged();
    void pickedChanged();

private:
    QPointer<RegistryStore> m_store;
    QString m_parent;
    QList<Candidate> m_candidates;
    QSet<QString> m_picked;
    bool m_adding = false;
};
