// GBK and gb18030 (§10).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "editor/backend/textio/whatwg/byte_sink.hh"

namespace uvak::whatwg {

enum class Gb { Gbk, Gb18030 };

// GBK's decoder is gb18030's. True on errors.
bool decode_gb18030(std::string_view bytes, ByteSink& out);
std::optional<std::size_t> encode_gb18030(Gb variant, std::string_view text, ByteSink& out);

} // namespace uvak::whatwg
