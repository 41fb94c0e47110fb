#include "editor/backend/textio/whatwg/single_byte.hh"

#include <array>
#include <memory>
#include <mutex>

#include "editor/backend/textio/whatwg/index_tables.hh"
#include "editor/backend/textio/whatwg/utf8.hh"

namespace uvak::whatwg {

namespace {

// The UTF-8 form of each upper byte of one table, ready to copy: length, then up to 3 bytes.
struct DecodeTable {
    std::array<std::array<unsigned char, 4>, 128> utf8{};
};

// Code point to byte for the code points below U+10000 (no single-byte index has others);
// 0 where the encoding has no byte for it.
struct EncodeTable {
    std::array<unsigned char, 0x10000> byte{};
};

const DecodeTable& decode_table(std::size_t table) {
    static const auto tables = [] {
        auto t = std::make_unique<std::array<DecodeTable, index::single_byte_count>>();
        for (std::size_t k = 0; k < index::single_byte_count; ++k) {
            for (std::size_t b = 0; b < 128; ++b) {
                char32_t cp = index::single_byte[k][b];
                auto& e = (*t)[k].utf8[b];
                if (cp == 0) {
                    e = {0, 0, 0, 0}; // no entry: an error
                } else if (cp < 0x800) {
                    e = {2, static_cast<unsigned char>(0xC0 | cp >> 6),
                         static_cast<unsigned char>(0x80 | (cp & 0x3F)), 0};
                } else {
                    e = {3, static_cast<unsigned char>(0xE0 | cp >> 12),
                         static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F)),
                         static_cast<unsigned char>(0x80 | (cp & 0x3F))};
                }
            }
        }
        return t;
    }();
    return (*tables)[table];
}

const EncodeTable& encode_table(std::size_t table) {
    // Built on first use of each encoding: 64 KiB each.
    static std::unique_ptr<EncodeTable> tables[index::single_byte_count];
    static std::once_flag once[index::single_byte_count];
    std::call_once(once[table], [table] {
        auto t = std::make_unique<EncodeTable>();
        for (std::size_t b = 0; b < 128; ++b) {
            char32_t cp = index::single_byte[table][b];
            if (cp != 0 && t->byte[cp] == 0) t->byte[cp] = static_cast<unsigned char>(0x80 + b);
        }
        tables[table] = std::move(t);
    });
    return *tables[table];
}

} // namespace

bool decode_single_byte(std::size_t table, std::string_view bytes, ByteSink& out) {
    // §9.1 single-byte decoder: an ASCII byte is its code point; any other byte is looked up
    // in the encoding's index at pointer byte − 0x80, and a missing entry is an error.
    const DecodeTable& t = decode_table(table);
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    bool errors = false;
    std::size_t i = 0;
    while (i < n) {
        std::size_t ascii = ascii_prefix(p + i, n - i);
        out.bytes(p + i, ascii);
        i += ascii;
        // Upper bytes usually come in runs (words of Cyrillic, Greek ...): stay here for them.
        while (i < n && static_cast<unsigned char>(p[i]) >= 0x80) {
            const auto& e = t.utf8[static_cast<unsigned char>(p[i]) - 0x80];
            out.room(3);
            if (e[0] == 0) {
                out.replacement();
                errors = true;
            } else {
                out.put(e[1]);
                out.put(e[2]);
                if (e[0] == 3) out.put(e[3]);
            }
            ++i;
        }
    }
    return errors;
}

std::optional<std::size_t> encode_single_byte(std::size_t table, std::string_view text, ByteSink& out) {
    // §9.2 single-byte encoder: an ASCII code point is its byte; otherwise the index pointer
    // for the code point plus 0x80, or an error when the index has no pointer for it.
    const EncodeTable& t = encode_table(table);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t ascii = ascii_prefix(text.data() + i, n - i);
        out.bytes(text.data() + i, ascii);
        i += ascii;
        while (i < n && p[i] >= 0x80) {
            // Two- and three-byte forms are decoded inline: the code points of these tables.
            char32_t cp;
            unsigned length;
            if (p[i] >= 0xC2 && p[i] <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
                cp = (p[i] & 0x1F) << 6 | (p[i + 1] & 0x3F);
                length = 2;
            } else {
                Scalar s = read_scalar(text, i);
                if (s.length == 0 || s.code_point > 0xFFFF) return i;
                cp = s.code_point;
                length = s.length;
            }
            unsigned char byte = t.byte[cp];
            if (byte == 0) return i;
            out.room(1);
            out.put(byte);
            i += length;
        }
    }
    return std::nullopt;
}

bool decode_x_user_defined(std::string_view bytes, ByteSink& out) {
    // §14.5.1 x-user-defined decoder: bytes 0x80 to 0xFF become U+F780 to U+F7FF.
    for (unsigned char byte : bytes) out.code_point(byte < 0x80 ? byte : 0xF780 + byte - 0x80);
    return false;
}

std::optional<std::size_t> encode_x_user_defined(std::string_view text, ByteSink& out) {
    // §14.5.2 x-user-defined encoder.
    for (std::size_t i = 0; i < text.size();) {
        Scalar s = read_scalar(text, i);
        if (s.length == 0) return i;
        if (s.code_point < 0x80) {
            out.room(1);
            out.put(static_cast<unsigned char>(s.code_point));
        } else if (s.code_point >= 0xF780 && s.code_point <= 0xF7FF) {
            out.room(1);
            out.put(static_cast<unsigned char>(s.code_point - 0xF780 + 0x80));
        } else {
            return i;
        }
        i += s.length;
    }
    return std::nullopt;
}

} // namespace uvak::whatwg
