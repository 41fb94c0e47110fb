/*
 * Finds an asset by scanning for the exact path, an empty path being read as the root.
 */
#include "editor/shell/assets.hh"

namespace uvak::shell {

const Asset* find_asset(std::span<const Asset> assets, std::string_view path)
{
    if (path.empty() || path == "/")
        path = "/index.html";
    for (const auto& asset : assets)
        if (asset.path == path)
            return &asset;
    return nullptr;
}

} // namespace uvak::shell
