// The recovery journal of one unsaved document: a versioned header, then records, each its payload's
// length, a checksum of the payload and the payload. A base (the whole text, or the file as it was
// opened, checked by its stat) starts the journal; the editor component's change sets follow it in
// the order they happened, and newer document records replace older ones. Only appends touch a
// journal, so a power cut can at worst leave its last record torn.
//
// The format, version 1. Integers are little-endian.
//
//   header   8 bytes   "UVKRJRNL"
//            4 bytes   version: 1
//   record   4 bytes   n, the length of the body: 1 to 3 << 29 (above 1 GiB of text with its JSON)
//            8 bytes   SipHash-1-3 of the body, with the key 0x7563657279656b31, 0x72636f7665727931
//            n bytes   the body: a kind byte, then the payload
//
// Records follow one another to the end of the file. Kinds, and their payload:
//   'M'  the document's record, a JSON object (path, title, encoding, bom, eol, lang, stat, length,
//        time); the latest one counts
//   'T'  a base: the whole text, UTF-8
//   'F'  a base: the file as it was opened, JSON {path, encoding, stat, time}
//   'C'  a batch of changes to the text so far, JSON {time, length, changes: [change set, ...]}, each
//        change set in the editor component's JSON form (see docs/bridge.md)
// A base drops the changes before it. Every JSON payload may hold "time", in milliseconds since the
// epoch: the journal's time is the latest one.
//
// Reading stops at the first damage and keeps what came before it (the `Damage` below):
//   fewer than 12 bytes, none of them unlike the magic's             empty
//   any other start                                                 foreign
//   a version other than 1 (nothing is read)                        version
//   fewer bytes left than a record's 12 or than its length           torn
//   a length of 0 or above the limit                                malformed
//   a body whose checksum differs                                   checksum
//   an unknown kind, a JSON payload that is not an object, changes
//   that are not an array or come before any base                   malformed
//
// An example: a document record {"title": "notes", "time": 1767225600000}, the text "abc", then one batch
// {"time": 1767225601000, "length": 4, "changes": [[3, [0, "d"]]]} that puts "d" after it:
// example begins
//   55 56 4b 52 4a 52 4e 4c 01 00 00 00               header: "UVKRJRNL", version 1
//   27 00 00 00                                       length 39
//   cd 7c 5d 71 02 d3 cc 53                           checksum
//   4d                                                kind 'M'
//   7b 22 74 69 74 6c 65 22 3a 22 6e 6f 74 65 73 22   payload: {"title":"notes","time":1767225600000}
//   2c 22 74 69 6d 65 22 3a 31 37 36 37 32 32 35 36
//   30 30 30 30 30 7d
//   04 00 00 00                                       length 4
//   fc 0f 29 7b f4 3d 42 0f                           checksum
//   54                                                kind 'T'
//   61 62 63                                          payload: abc
//   3a 00 00 00                                       length 58
//   a2 c0 62 03 31 94 17 7e                           checksum
//   43                                                kind 'C'
//   7b 22 74 69 6d 65 22 3a 31 37 36 37 32 32 35 36   payload: {"time":1767225601000,"length":4,
//   30 31 30 30 30 2c 22 6c 65 6e 67 74 68 22 3a 34   "changes":[[3,[0,"d"]]]}
//   2c 22 63 68 61 6e 67 65 73 22 3a 5b 5b 33 2c 5b
//   30 2c 22 64 22 5d 5d 5d 7d
// example ends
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
