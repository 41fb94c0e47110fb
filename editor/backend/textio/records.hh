// The codec's records, carried unchanged through the command interface: how bytes are decoded
// (Codec), a line-ending style (Eol), file metadata (Stat), the result of reading (Opened) and the
// one structured error of the editor's backend (TextError). JSON keys follow the field order.
#pragma once

#include "editor/backend/textio/sys_error.hh"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace uvak::whatwg {
class Encoding;
}

namespace uvak::textio {

struct Codec {
    enum class Kind : std::uint8_t { Utf8, Utf16Le, Utf16Be, Latin1, Other };

    Kind kind = Kind::Utf8;
    const whatwg::Encoding* other = nullptr; // set for Kind::Other only

    static Codec utf8() { return {Kind::Utf8, nullptr}; }
    static Codec utf16le() { return {Kind::Utf16Le, nullptr}; }
    static Codec utf16be() { return {Kind::Utf16Be, nullptr}; }
    static Codec latin1() { return {Kind::Latin1, nullptr}; }
    static Codec of(const whatwg::Encoding& encoding) { return {Kind::Other, &encoding}; }

    // The codec a user's label names; none for an unknown label, "replacement" and "x-user-defined".
    static std::optional<Codec> parse(std::string_view label);

    // The name reported as "encoding": "UTF-8", "ISO-8859-1", or the WHATWG name.
    std::string_view name() const;

    // The byte-order mark read and written with this codec; none for Latin1 and Other.
    std::string_view bom() const;

    friend bool operator==(const Codec&, const Codec&) = default;
};

enum class Eol : std::uint8_t { Lf, Crlf, Cr };

// "lf", "crlf", "cr".
std::string_view eol_name(Eol eol);

// What a JSON value is, as the details of a type mismatch name it: "string \"x\"", "integer `3`", "map".
std::string json_kind(const nlohmann::json& value);

// Decodes the JSON string form; otherwise none, with `detail` describing the mismatch the way
// the command layer reports argument errors.
std::optional<Eol> eol_from_json(const nlohmann::json& value, std::string& detail);

struct Stat {
    bool exists = false;
    std::uint64_t mtime = 0; // milliseconds since the epoch; 0 before 1970
    std::uint64_t size = 0;

    friend bool operator==(const Stat&, const Stat&) = default;
};

struct Opened {
    std::string text;     // line breaks are single LFs
    std::string encoding; // Codec::name of the codec used
    bool bom = false;
    Eol eol = Eol::Lf;
    bool mixed_eol = false;
    bool lossy = false;
    Stat stat;
    bool readonly = false;
    // The full path of the leftover copy a save cut short left beside the file; serialised only
    // when there is one.
    std::optional<std::string> leftover = std::nullopt;
    // The digest of the file's bytes (Digest), for a large UTF-8 file read without a fault: its saves may
    // then send only their changes. Serialised only when there is one.
    std::optional<std::string> digest = std::nullopt;
    // How many characters of a text read through a legacy encoding a save would write with other bytes
    // than those they were read from; serialised only when some would.
    std::uint64_t rewritten = 0;

    friend bool operator==(const Opened&, const Opened&) = default;
};

struct TextError {
    std::string code; // "notfound", "permission", "io", "folder", "special", "large", "huge", "binary", "encoding",
                      // "unmappable"
    std::string message;
    std::optional<std::uint64_t> size;
    std::optional<std::string> ch;
    std::optional<std::uint64_t> line;

    // The error `code` with its message, nothing else set.
    static TextError of(std::string code, std::string message);
    // A system failure on `path`, as the caller wrote it: "notfound", "permission" or "io".
    static TextError io(std::string_view path, const SysError& error);
    // The error `code` about `path`, as the caller wrote it, for `reason`.
    static TextError about(std::string_view path, std::string code, std::string_view reason);
    static TextError folder(std::string_view path);
    // A named pipe, socket or device: opening one can wait forever.
    static TextError special(std::string_view path);
    static TextError special_save(std::string_view path);
    static TextError large(std::string_view path, std::uint64_t size);
    static TextError huge(std::string_view path, std::uint64_t size);
    static TextError binary();
    static TextError unknown_encoding(std::string_view label);

    friend bool operator==(const TextError&, const TextError&) = default;
};

void to_json(nlohmann::json& j, Eol eol);
void to_json(nlohmann::ordered_json& j, Eol eol);
void to_json(nlohmann::ordered_json& j, const Stat& stat);
void to_json(nlohmann::ordered_json& j, const Opened& opened);
void to_json(nlohmann::ordered_json& j, const TextError& error);

} // namespace uvak::textio
