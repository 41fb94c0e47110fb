// The recovery journal of one unsaved document: a versioned header, then records, each its payload's
// length, a checksum of the payload and the payload. A base (the whole text, or the file as it was
// opened, checked by its stat) starts the journal; the editor component's change sets follow it in
// the order they happened, and newer document records replace older ones. Only appends touch a
// journal, so a power cut can at worst leave its last record torn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace uvak::recovery {

using Json = nlohmann::ordered_json;

inline constexpr std::string_view journal_magic = "UVKRJRNL";
inline constexpr std::uint32_t journal_version = 1;
inline constexpr std::size_t header_size = journal_magic.size() + 4;
inline constexpr std::size_t record_overhead = 4 + 8;
// Above the largest text the editor opens (1 GiB of UTF-8) with room for its JSON: any larger length
// is damage, not data.
inline constexpr std::uint64_t record_limit = 3ull << 29;

enum class Kind : char {
    Meta = 'M',    // JSON: the document's record (path, title, encoding, line endings, language...)
    Text = 'T',    // the base: the whole text, UTF-8
    File = 'F',    // the base: JSON {path, encoding, stat}, the text being the file as it was opened
    Changes = 'C', // JSON {time, length, changes: [change set, ...]}
};

// Why reading stopped before the end of the bytes; what came before is kept.
enum class Damage : std::uint8_t {
    None,
    Empty,    // no header at all
    Foreign,  // not a journal
    Version,  // a journal of an unknown version: nothing in it is read
    Torn,     // the last record is incomplete
    Checksum, // a record's bytes do not match its checksum
    Malformed // a record's checksum matches but its content makes no sense
};

std::string_view damage_name(Damage damage);

std::string journal_header();
std::string journal_record(Kind kind, std::string_view payload);

struct Journal {
    std::uint32_t version = 0;
    std::optional<Json> meta;            // the latest document record
    std::optional<Kind> base;            // Text or File
    std::string text;                    // the base text, for Kind::Text
    Json file;                           // the base file's reference, for Kind::File
    std::vector<Json> changes;           // change sets after the base, oldest first
    std::uint64_t time = 0;              // the latest time of a record, in milliseconds since the epoch
    std::optional<std::uint64_t> length; // the document's length after the latest changes
    Damage damage = Damage::None;
    std::size_t whole = 0; // bytes of the header and the whole records read
};

// Reads a journal as far as it is whole. Never fails: damage is reported in the result.
Journal read_journal(std::string_view bytes);

} // namespace uvak::recovery
