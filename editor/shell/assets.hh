// Files compiled into the program: the page every window loads, and the window icon.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace uvak::shell {

struct Asset {
    std::string_view path; // "/index.html"
    std::string_view type; // the Content-Type header
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// The built page ("/index.html", its script, stylesheet, icon and modules).
std::span<const Asset> page_assets();
// One file: the 256 x 256 PNG application icon.
std::span<const Asset> icon_assets();

// The asset served for a request path; "/" is the index page. Nothing when there is none.
const Asset* find_asset(std::span<const Asset> assets, std::string_view path);

// Sent with every page asset: the page's own origin for everything, data: and blob: images, inline
// styles (the editor component injects style elements), and no connection to anything else.
inline constexpr std::string_view content_security_policy =
    "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
    "connect-src 'self'; object-src 'none'; base-uri 'self'; form-action 'none'; frame-ancestors 'none'";

} // namespace uvak::shell
