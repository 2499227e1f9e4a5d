#include "Updates.h"

#include <cstdio>

Updates &Updates::shared()
{
    static Updates *instance = new Updates;
    return *instance;
}

bool Updates::isConfigured()
{
    return false;
}

void Updates::start()
{
    if (std::exchange(m_started, true))
        return;
    if (!isConfigured())
        std::fprintf(stderr, "imlet-app: this build has no update feed; updates are off.\n");
}

void Updates::checkNow()
{
    // Without a feed there is nothing to ask; the menu does not offer the
    // check in such a build.
}
