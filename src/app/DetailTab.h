#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>

// The tabs of an imlet's page, in the order the tab bar shows them.
enum class DetailTab { overview, output, sessions };

namespace DetailTabs {

const QList<DetailTab> &allCases();

} // namespace DetailTabs

// The tabs for views, as DetailTab.overview and so on. QML reads the keys
// of a C++ enumeration only when they begin with a capital letter, so the
// cases come as constants of the same names instead.
class DetailTabValues : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DetailTab)
    QML_SINGLETON

    Q_PROPERTY(int overview READ overview CONSTANT)
    Q_PROPERTY(int output READ output CONSTANT)
    Q_PROPERTY(int sessions READ sessions CONSTANT)

public:
    using QObject::QObject;

    static int overview() { return int(DetailTab::overview); }
    static int output() { return int(DetailTab::output); }
    static int sessions() { return int(DetailTab::sessions); }
};
