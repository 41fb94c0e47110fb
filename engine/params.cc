/*
 * Looks up request parameters by key and checks their JSON type before converting. The typed
 * readers all go through find(), which gives null for a missing key or a request that is not an
 * object. Its pointer refers into the request, which must outlive it.
 */
#include "engine/params.hh"

#include <limits>

namespace uvak::engine {

const Json* Params::find(std::string_view key) const
{
    if (!request_.is_object())
        return nullptr;
    auto it = request_.find(key);
    return it == request_.end() ? nullptr : &*it;
}

std::optional<std::string> Params::string(std::string_view key) const
{
    const Json* v = find(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

std::optional<std::int64_t> Params::exact_int(std::string_view key) const
{
    const Json* v = find(key);
    if (!v)
        return std::nullopt;
    // Tested first because is_number_integer() also accepts unsigned values: 9223372036854775808
    // would otherwise turn negative instead of reading as none.
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    // Floating-point values end here, even whole ones such as 1.0.
    return std::nullopt;
}

bool Params::flag(std::string_view key) const
{
    const Json* v = find(key);
    return v && v->is_boolean() && v->get<bool>();
}

std::optional<double> Params::number(std::string_view key) const
{
    const Json* v = find(key);
    if (!v || !v->is_number())
        return std::nullopt;
    return v->get<double>();
}

} // namespace uvak::engine
