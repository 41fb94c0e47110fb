// Where this program's own executable lies.
#pragma once

#include <filesystem>
#include <optional>

namespace uvak::platform {

std::optional<std::filesystem::path> own_executable();

} // namespace uvak::platform
