/*
 * Holds the one shared list of tabs, built on first use.
 */
#include "DetailTab.h"

namespace DetailTabs {

const QList<DetailTab> &allCases()
{
    static const QList<DetailTab> cases{DetailTab::overview, DetailTab::output, DetailTab::sessions};
    return cases;
}

} // namespace DetailTabs
