// Readers for the parameters of a request. A parameter of the wrong JSON type reads as its
// default: the parent is never told that a key was ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/protocol.hh"

namespace uvak::engine {

class Params {
public:
    explicit Params(const Json& request) : request_(request) {}

    // The value when it is a JSON string.
    std::optional<std::string> string(std::string_view key) const;
    // The value when it is a JSON integer that fits a signed 64-bit integer.
    std::optional<std::int64_t> exact_int(std::string_view key) const;
    // exact_int, or 0.
    std::int64_t integer(std::string_view key) const { return exact_int(key).value_or(0); }
    // The low 32 bits of integer(), as LibreOfficeKit's `int` parameters take it.
    int int32(std::string_view key) const { return static_cast<int>(static_cast<std::uint32_t>(integer(key))); }
    // True only for the JSON value true.
    bool flag(std::string_view key) const;
    // Any JSON number, as floating point.
    std::optional<double> number(std::string_view key) const;
    // The value itself, when present.
    const Json* find(std::string_view key) const;

private:
    const Json& request_;
};

} // namespace uvak::engine
