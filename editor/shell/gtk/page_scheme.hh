// The page's own scheme: the built page served from memory with its headers and Content-Security-Policy,
// and each window kept to that page.
#pragma once

#include <webkit2/webkit2.h>

namespace uvak::shell {

inline constexpr const char* page_url = "uvak://app/index.html";

// Serves the page under "uvak:" on `context`, as a secure scheme that allows CORS.
void register_page_scheme(WebKitWebContext* context);

// Whether `uri` (may be null) is one of the page's own.
bool is_page_uri(const char* uri);

// The view shows the page and nothing else: no new windows, no navigation elsewhere.
void keep_to_page(WebKitWebView* view);

} // namespace uvak::shell
