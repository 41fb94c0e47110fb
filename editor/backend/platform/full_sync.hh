// Flushing a file or a directory to stable storage. On macOS fsync only reaches the drive's cache;
// F_FULLFSYNC asks the drive to write it out. Linux's fsync already does that.
#pragma once

namespace uvak::platform {

// 0 on success, otherwise the error number. Retried while interrupted by a signal.
int full_sync(int fd);

} // namespace uvak::platform
