#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>

// The tabs of an imlet's page, in the order the tab bar shows them. Views
// name them as DetailTab.overview and so on.
namespace DetailTabs {
Q_NAMESPACE
QML_NAMED_ELEMENT(DetailTab)

enum class DetailTab { overview, output, sessions };
Q_ENUM_NS(DetailTab)

const QList<DetailTab> &allCases();

} // namespace DetailTabs

using DetailTab = DetailTabs::DetailTab;
