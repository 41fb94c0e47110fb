#pragma once
// Texts from the environment, from files and from LibreOffice taken as UTF-8, with every maximal
// invalid subpart replaced by one U+FFFD.

#include <string>
#include <string_view>

namespace uvak::engine {

std::string utf8_lossy(std::string_view bytes);

}  // namespace uvak::engine
