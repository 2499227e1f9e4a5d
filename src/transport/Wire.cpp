#include "Wire.h"

QByteArray Wire::toJson() const
{
    return {};
}

std::optional<Wire> Wire::fromJson(const QByteArray &)
{
    return std::nullopt;
}

QByteArray Wire::frame() const
{
    return {};
}
