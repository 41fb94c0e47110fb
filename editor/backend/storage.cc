#include "editor/backend/storage.hh"

#include "editor/backend/platform/user_dirs.hh"

namespace uvak::storage {

std::filesystem::path user_dir(std::string_view id)
{
    return platform::settings_root() / id;
}

} // namespace uvak::storage
