#include "SharingError.h"

QString SharingError::description() const
{
    return {};
}
