// The URL under which LibreOffice opens or writes the file the parent names.
#pragma once

#include <string>
#include <string_view>

#include "engine/result.hh"

namespace uvak::engine {

// An absolute path is used as given, a relative one is joined to the current directory. Fails
// with "chemin invalide : {path}" when no URL can name it, or with the system's text when the
// current directory is unknown.
Result<std::string> document_url(std::string_view path);

} // namespace uvak::engine
