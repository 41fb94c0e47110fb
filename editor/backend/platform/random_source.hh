// The system's source of random bytes, for secrets.
#pragma once

#include <cstddef>

namespace uvak::platform {

// Fills `size` bytes; false when the source cannot be read.
bool random_bytes(void* out, std::size_t size);

} // namespace uvak::platform
