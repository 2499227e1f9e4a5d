// Copies of imlets running outside Imlet.
#include "RegistryStore.h"

void RegistryStore::startOutsideWatch(int)
{
}

void RegistryStore::scanOutsideRuns()
{
}

void RegistryStore::stopOutsideRun(const ProjectRecord &, bool)
{
}
