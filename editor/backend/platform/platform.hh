// The one place that knows which operating system we run on. Each concern has its own file here
// (full synchronisation, per-user directories, program launching, desktop theme ...); this header
// only names the platform.
#pragma once

#include <string_view>

namespace uvak::platform {

// "macos" or "linux": the value `app_info` reports.
std::string_view name();

} // namespace uvak::platform
