/*
 * Maps labels to encoding objects and routes decoding and encoding to the codec family that does
 * the work. One constant array, indexed by Id, ties each object to its name and to the number the
 * label table stores. A conversion casts the object back to its Id; single-byte encodings then go
 * to a table-driven codec that takes the string itself, and the multi-byte ones write through a
 * ByteSink on the stack. The sink's destructor appends the last block, so the caller's string is
 * complete only when the call has returned.
 */
#include "editor/backend/textio/whatwg/encoding.hh"

#include <algorithm>
#include <array>
#include <utility>

#include "base/utf8.hh"
#include "editor/backend/textio/whatwg/big5.hh"
#include "editor/backend/textio/whatwg/byte_sink.hh"
#include "editor/backend/textio/whatwg/encoding_id.hh"
#include "editor/backend/textio/whatwg/euc_kr.hh"
#include "editor/backend/textio/whatwg/gb18030.hh"
#include "editor/backend/textio/whatwg/japanese.hh"
#include "editor/backend/textio/whatwg/label_table.hh"
#include "editor/backend/textio/whatwg/single_byte.hh"
#include "editor/backend/textio/whatwg/utf16.hh"
#include "editor/backend/textio/whatwg/utf8.hh"

namespace uvak::whatwg {

namespace {

// id_of() casts an Encoding to this class without a check, so an object of another class derived
// from Encoding must not reach decode() or encode().
class Entry final : public Encoding {
public:
    constexpr explicit Entry(Id id) : id_(id) {}
    std::string_view name() const override { return labels::names[static_cast<std::size_t>(id_)]; }
    Id id() const { return id_; }

private:
    Id id_;
};

template <std::size_t... I> constexpr std::array<Entry, sizeof...(I)> make_entries(std::index_sequence<I...>)
{
    return {Entry(static_cast<Id>(I))...};
}

constexpr std::array<Entry, labels::encoding_count> entries =
    make_entries(std::make_index_sequence<labels::encoding_count>());

// The position of a single-byte encoding's table in index::single_byte, which leaves out
// ISO-8859-8-I (it uses ISO-8859-8's index).
std::size_t single_byte_table(Id id)
{
    // Counted from IBM866 as 0, ISO-8859-8 is 7 and ISO-8859-8-I shares that 7. ISO-8859-10 would
    // be 9, and the final subtraction brings it to 8.
    auto k = static_cast<std::size_t>(id);
    if (id <= Id::Iso8859_8)
        return k - static_cast<std::size_t>(Id::Ibm866);
    if (id == Id::Iso8859_8I)
        return static_cast<std::size_t>(Id::Iso8859_8) - static_cast<std::size_t>(Id::Ibm866);
    return k - static_cast<std::size_t>(Id::Ibm866) - 1;
}

bool is_single_byte(Id id)
{
    // Holds only while the enum keeps the single-byte encodings in one unbroken run.
    // x-user-defined lies outside it and has its own case in the switches.
    return id >= Id::Ibm866 && id <= Id::XMacCyrillic;
}

} // namespace

Id id_of(const Encoding& encoding)
{
    return static_cast<const Entry&>(encoding).id();
}

const Encoding& encoding_of(Id id)
{
    return entries[static_cast<std::size_t>(id)];
}

std::span<const Encoding* const> all_encodings()
{
    // Built on the first call and kept for the life of the program, so the returned span stays
    // valid.
    static const auto list = [] {
        std::array<const Encoding*, labels::encoding_count> a{};
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = &entries[i];
        return a;
    }();
    return list;
}

const Encoding* encoding_for_label(std::string_view label)
{
    // §4.2 get an encoding: strip leading and trailing ASCII whitespace, then match the
    // labels ASCII case-insensitively.
    auto space = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
    while (!label.empty() && space(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && space(label.back()))
        label.remove_suffix(1);
    // Labels are trimmed before they are measured, so padding does not count towards the 32 bytes.
    // A longer label is refused before the copy below could overrun the buffer.
    char lower[32];
    if (label.empty() || label.size() > sizeof lower)
        return nullptr;
    for (std::size_t i = 0; i < label.size(); ++i) {
        char c = label[i];
        // Only A to Z change, whatever the locale; other bytes, non-ASCII ones included, must
        // match as they are.
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::string_view key(lower, label.size());
    const auto* end = labels::table + labels::label_count;
    const auto* it = std::lower_bound(
        labels::table, end, key, [](const labels::Label& l, std::string_view k) { return l.label < k; });
    // The search gives the first label not less than the key, which may be a different one, so
    // equality still has to be tested.
    if (it == end || it->label != key)
        return nullptr;
    return &entries[it->encoding];
}

const Encoding& utf_8()
{
    return encoding_of(Id::Utf8);
}
const Encoding& utf_16le()
{
    return encoding_of(Id::Utf16Le);
}
const Encoding& utf_16be()
{
    return encoding_of(Id::Utf16Be);
}
const Encoding& replacement()
{
    return encoding_of(Id::Replacement);
}
const Encoding& x_user_defined()
{
    return encoding_of(Id::XUserDefined);
}
const Encoding& windows_1252()
{
    return encoding_of(Id::Windows1252);
}

bool decode(const Encoding& encoding, std::string_view bytes, std::string& out)
{
    Id id = id_of(encoding);
    // Valid UTF-8 is copied in one go and cannot contain an error. Invalid input falls through to
    // the decoder, which starts again from the first byte.
    if (id == Id::Utf8 && base::is_valid_utf8(bytes)) {
        out.append(bytes);
        return false;
    }
    if (is_single_byte(id))
        return decode_single_byte(single_byte_table(id), bytes, out);
    // Enough for text of two-byte characters, the usual case of the multi-byte encodings.
    out.reserve(out.size() + bytes.size() + bytes.size() / 2);
    ByteSink sink(out);
    switch (id) {
    case Id::Utf8: return decode_utf8(bytes, sink);
    case Id::Utf16Le: return decode_utf16(Utf16::Le, bytes, sink);
    case Id::Utf16Be: return decode_utf16(Utf16::Be, bytes, sink);
    case Id::XUserDefined: return decode_x_user_defined(bytes, sink);
    case Id::Replacement:
        // §14.1.1 replacement decoder: any input at all is one error, then the end.
        if (bytes.empty())
            return false;
        // Written once however long the input is.
        sink.replacement();
        return true;
    case Id::Gbk:
    case Id::Gb18030: return decode_gb18030(bytes, sink);
    case Id::Big5: return decode_big5(bytes, sink);
    case Id::EucJp: return decode_japanese(Japanese::EucJp, bytes, sink);
    case Id::Iso2022Jp: return decode_japanese(Japanese::Iso2022Jp, bytes, sink);
    case Id::ShiftJis: return decode_japanese(Japanese::ShiftJis, bytes, sink);
    case Id::EucKr: return decode_euc_kr(bytes, sink);
    default: break; // the single-byte encodings, handled above
    }
    return false;
}

std::optional<std::size_t> encode(const Encoding& encoding, std::string_view text, std::string& out)
{
    Id id = id_of(encoding);
    if (is_single_byte(id))
        return encode_single_byte(single_byte_table(id), text, out);
    // Only a first guess: UTF-16 turns the one byte of "A" into two, and the string then grows as
    // blocks are appended.
    out.reserve(out.size() + text.size());
    ByteSink sink(out);
    switch (id) {
    case Id::Utf8: return encode_utf8(text, sink);
    case Id::Utf16Le: return encode_utf16(Utf16::Le, text, sink);
    case Id::Utf16Be: return encode_utf16(Utf16::Be, text, sink);
    case Id::XUserDefined: return encode_x_user_defined(text, sink);
    case Id::Replacement:
        if (text.empty())
            return std::nullopt;
        return 0;
    // Decoding shares one routine, but encoding must tell the two apart: GBK writes U+20AC as the
    // single byte 0x80 and stops at characters that would need four bytes.
    case Id::Gbk: return encode_gb18030(Gb::Gbk, text, sink);
    case Id::Gb18030: return encode_gb18030(Gb::Gb18030, text, sink);
    case Id::Big5: return encode_big5(text, sink);
    case Id::EucJp: return encode_japanese(Japanese::EucJp, text, sink);
    case Id::Iso2022Jp: return encode_japanese(Japanese::Iso2022Jp, text, sink);
    case Id::ShiftJis: return encode_japanese(Japanese::ShiftJis, text, sink);
    case Id::EucKr: return encode_euc_kr(text, sink);
    default: break;
    }
    // An Id without a case reports a stop at the start of the text instead of success.
    return 0;
}

} // namespace uvak::whatwg
