#pragma once

#include "SharingRecords.h"

#include <QString>

#include <optional>
#include <variant>

// How a request to another computer failed. The user sees `description()`;
// callers decide by the kind, and for a refusal by its reason.
struct SharingError {
    enum class Kind { refused, unreachable, notPaired, failed };

    Kind kind = Kind::failed;
    std::optional<ShareRefusal> reason; // only for refused

    static SharingError refused(ShareRefusal reason) { return {Kind::refused, reason}; }
    static SharingError unreachable() { return {Kind::unreachable, std::nullopt}; }
    static SharingError notPaired() { return {Kind::notPaired, std::nullopt}; }
    static SharingError failed() { return {Kind::failed, std::nullopt}; }

    QString description() const;
    bool operator==(const SharingError &) const = default;
};

// The outcome of a request: its value or why there is none.
template <typename T>
using SharingResult = std::variant<T, SharingError>;

// The value of a request that answers nothing but success.
using SharingDone = std::monostate;
