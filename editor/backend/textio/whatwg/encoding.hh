// The Encoding Standard (https://encoding.spec.whatwg.org/): encodings, labels, decoders, encoders.
// This header is the library's public surface; the codec families live in their own files.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace uvak::whatwg {

// One encoding of the standard. Objects are static and unique: compare them by address.
class Encoding {
public:
    // The standard's name: "UTF-8", "windows-1252", "Shift_JIS", "gb18030", "UTF-16LE", "replacement", ...
    virtual std::string_view name() const = 0;

protected:
    ~Encoding() = default;
};

// §4.2 get an encoding: trims ASCII whitespace, matches labels ASCII case-insensitively.
// nullptr when the label names no encoding.
const Encoding* encoding_for_label(std::string_view label);

// Every encoding of the standard, in its order.
std::span<const Encoding* const> all_encodings();

// The encodings the text codec needs to tell apart.
const Encoding& utf_8();
const Encoding& utf_16le();
const Encoding& utf_16be();
const Encoding& replacement();
const Encoding& x_user_defined();
const Encoding& windows_1252();

// Decodes the whole input as one final chunk, without byte-order-mark handling (a BOM is data).
// Appends UTF-8 text to `out`; malformed input becomes U+FFFD as the standard's decoder does.
// Returns true when at least one error was replaced.
bool decode(const Encoding& encoding, std::string_view bytes, std::string& out);

// Encodes valid UTF-8 `text` as one final chunk, without replacement. Appends the bytes to `out`.
// Returns nothing on success, or the byte offset in `text` where the first character the encoding
// cannot represent starts (`out` then holds the bytes of everything before it; for ISO-2022-JP
// they end in the ASCII state). Bytes of `text` that are not UTF-8 stop it the same way.
// UTF-16LE/BE have no encoder in the standard; here they write code units in their byte order.
// replacement has none either: any non-empty text stops at offset 0.
std::optional<std::size_t> encode(const Encoding& encoding, std::string_view text, std::string& out);

} // namespace uvak::whatwg
