#pragma once

#include "RecordListModel.h"

#include <QDateTime>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

#include <functional>

#include "ContentViewState.h"

// The rows of one section of the sidebar: the visible favourites, or the
// other visible imlets, in the sidebar's order. Each row carries what the
// imlet's row draws (its name, icon, dot, the line under the name, the star
// and the launch button), following the window's state and the store: a
// search or a new order inserts, removes and moves rows, a run that changes
// changes only the roles of its row.
class SidebarSectionModel : public RecordListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ContentViewState *state READ state WRITE setState NOTIFY stateChanged)
    // "favorites" or "others".
    Q_PROPERTY(QString section READ sectionText WRITE setSectionText NOTIFY sectionChanged)

public:
    enum class Section { favorites, others };
    enum Role {
        IdRole = firstRole,
        IdentityRole,
        SectionRole,
        NameRole,
        IconPathRole,
        InitialRole,
        HueRole,
        FavoriteRole,
        FavoriteHelpRole,
        SelectedRole,
        RunStateRole,
        DotShownRole,
        DotStateRole,
        DotOpacityRole,
        SubtitleRole,
        SubtitleWarnsRole,
        HasLaunchRole,
        LaunchSymbolRole,
        LaunchStopsRole,
        LaunchHelpRole,
        LaunchLabelRole,
        LaunchEnabledRole,
    };
    using Clock = std::function<QDateTime()>;

    explicit SidebarSectionModel(QObject *parent = nullptr);
    SidebarSectionModel(Section section, QObject *parent = nullptr);

    ContentViewState *state() const { return m_state; }
    void setState(ContentViewState *state);
    Section section() const { return m_section; }
    void setSection(Section section);
    QString sectionText() const;
    void setSectionText(const QString &text);
    // What "Opened …" is told against; the current time unless a test says.
    void setClock(Clock clock);

    QHash<int, QByteArray> roleNames() const override;

signals:
    void stateChanged();
    void sectionChanged();

protected:
    QList<ProjectRecord> currentRecords() const override;
    QList<QVariant> rowValues(const ProjectRecord &record) const override;

private:
    void update();
    void followStore();

    QPointer<ContentViewState> m_state;
    QPointer<RegistryStore> m_store;
    Section m_section = Section::others;
    Clock m_clock;
    // "Opened 3 minutes ago" grows older by itself.
    QTimer m_ageTimer;
};
