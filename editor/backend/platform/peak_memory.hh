// The peak resident memory of a finished child process, from its resource usage.
#pragma once

#include <cstdint>
#include <sys/resource.h>

namespace uvak::platform {

// ru_maxrss is in kibibytes on Linux and in bytes on macOS.
std::uint64_t peak_rss_bytes(const struct rusage& usage);

} // namespace uvak::platform
