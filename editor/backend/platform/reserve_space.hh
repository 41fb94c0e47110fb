// Taking the disk blocks a file's first bytes will need before writing them, without changing its
// size, so that a full disk is found before the file is touched.
#pragma once

#include <cstdint>

namespace uvak::platform {

// 0 when the blocks are reserved or the file system cannot reserve ahead (nothing is then known);
// otherwise the error number, ENOSPC for a disk too full. Retried while interrupted by a signal.
int reserve_space(int fd, std::uint64_t size);

} // namespace uvak::platform
