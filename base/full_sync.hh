// Flushing a file or a directory to stable storage, and the one replacement of a file by another that
// both programs make. On macOS fsync only reaches the drive's cache; F_FULLFSYNC asks the drive to write
// it out. Linux's fsync already does that.
#pragma once

#include <string>

namespace uvak::base {

// 0 on success, otherwise the error number. Retried while interrupted by a signal.
int full_sync(int fd);

// The whole file open as `fd`, named `from`, takes the name `to` in `directory`: its bytes are fully
// synchronised, it is renamed over `to`, and the directory is synchronised so that the rename lasts
// (best effort: the rename is done by then). 0, or the error number of the synchronisation or the
// rename, after which `from` is still there for the caller to remove.
int rename_durably(int fd, const std::string& from, const std::string& to, const std::string& directory);

} // namespace uvak::base
