// A value or the error that replaced it: how both programs report failures without throwing.
#pragma once

#include <utility>
#include <variant>

namespace uvak::base {

// Keeps either the value or the error in one variant, and takes the active position, not the
// content, as the mark of success. Callers test ok() first: asking for the side that is not held
// throws std::bad_variant_access.
template <class T, class E> class [[nodiscard]] Result {
public:
    // Both constructors are implicit, so a function can simply return either kind. T and E must
    // differ.
    Result(T value) : held_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : held_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return held_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(held_); }
    const T& value() const& { return std::get<0>(held_); }
    T&& value() && { return std::get<0>(std::move(held_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { return std::get<1>(held_); }
    const E& error() const& { return std::get<1>(held_); }
    E&& error() && { return std::get<1>(std::move(held_)); }

private:
    std::variant<T, E> held_;
};

} // namespace uvak::base
