// A value or the error that replaced it: how the codec reports failures without throwing.
#pragma once

#include <utility>
#include <variant>

namespace uvak::textio {

template <class T, class E> class Result {
public:
    Result(T value) : held_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : held_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return held_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(held_); }
    const T& value() const& { return std::get<0>(held_); }
    T&& value() && { return std::get<0>(std::move(held_)); }
    E& error() & { return std::get<1>(held_); }
    const E& error() const& { return std::get<1>(held_); }
    E&& error() && { return std::get<1>(std::move(held_)); }

private:
    std::variant<T, E> held_;
};

} // namespace uvak::textio
