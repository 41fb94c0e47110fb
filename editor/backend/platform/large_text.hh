// Room for a whole document in a string. A 50 MiB buffer touched for the first time costs some 13,000
// page faults, which on a virtual machine take longer than reading the file; where the system backs
// memory with huge pages on request, asking for them makes those faults a few dozen.
#pragma once

#include <cstddef>
#include <string>

namespace uvak::platform {

// Buffers at least this large are worth the request.
inline constexpr std::size_t large_text_size = std::size_t(4) << 20;

// `text.reserve(capacity)`, with the reserved memory backed by huge pages where the system allows.
// Call it before the buffer is first written.
void reserve_large(std::string& text, std::size_t capacity);

} // namespace uvak::platform
