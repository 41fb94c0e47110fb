// Giving back memory a process still holds but will never read again: the whole pages inside a range
// of a buffer that stays allocated. A large text goes to the page slice by slice; without this, all of
// it stays in memory until its last slice has gone, beside the copy the page builds.
#pragma once

#include <cstddef>

namespace uvak::platform {

// A hint: the bytes of the range are never read again; the pages wholly inside it may go back to the
// system at once. The buffer itself stays allocated and is freed as usual.
void give_back(const void* data, std::size_t size);

} // namespace uvak::platform
