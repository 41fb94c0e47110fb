// Errors as values: a French message, or the value an operation produced.
#pragma once

#include <string>

#include "base/result.hh"

namespace uvak::engine {

struct Error {
    std::string message;
};

template <class T> using Result = base::Result<T, Error>;

} // namespace uvak::engine
