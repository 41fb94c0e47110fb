/*
 * Converts three Japanese encodings to and from UTF-8. The two public functions at the end only
 * pick a codec by variant. EUC-JP and Shift_JIS run inside the loops of multi_byte.hh, which copy
 * ASCII runs and hand a lambda one other sequence at a time; ISO-2022-JP has its own loops,
 * because there a byte below 0x80 means different things in different states. Decoders write
 * U+FFFD and go on, while encoders stop at the first character they cannot encode and return its
 * offset. Decoders read the index tables directly; encoders search reverse tables that are built
 * once.
 */
#include "editor/backend/textio/whatwg/japanese.hh"

#include "editor/backend/textio/whatwg/index_tables.hh"
#include "editor/backend/textio/whatwg/multi_byte.hh"
#include "editor/backend/textio/whatwg/reverse_index.hh"
#include "editor/backend/textio/whatwg/utf8.hh"

namespace uvak::whatwg {

namespace {

// §5 index pointer in index jis0208 (EUC-JP and ISO-2022-JP).
const ReverseIndex& jis0208_reverse()
{
    // Built on the first call and then shared. Every pointer is kept, so a code point listed twice
    // gets its lowest one: U+2170 encodes from pointer 8634, which is FC F1 in EUC-JP.
    static const ReverseIndex r(index::jis0208, [](std::uint32_t) { return true; });
    return r;
}

// §5 index Shift_JIS pointer: index jis0208 without pointers 8272 to 8835 (the NEC-selected
// IBM extensions, whose characters are encoded from their IBM rows instead).
const ReverseIndex& shift_jis_reverse()
{
    // Skipping 8634 for U+2170 leaves pointer 10716, which is FA 40.
    static const ReverseIndex r(index::jis0208, [](std::uint32_t pointer) { return pointer < 8272 || pointer > 8835; });
    return r;
}

bool decode_euc_jp(std::string_view bytes, ByteSink& out)
{
    // §12.1.1 EUC-JP decoder: `lead` is the byte at i, `byte` the one after it; after 0x8F the
    // lead is the byte after it and index jis0212 is used.
    return decode_multi_byte(bytes, out, [&](const unsigned char* p, std::size_t i, std::size_t n) {
        unsigned char lead = p[i];
        // The length test also guards the read of p[i + 1] below.
        if (!(lead == 0x8E || lead == 0x8F || in(lead, 0xA1, 0xFE)) || i + 1 == n)
            return fail(out, 1);
        unsigned char byte = p[i + 1];
        if (lead == 0x8E && in(byte, 0xA1, 0xDF)) {
            // B1 gives 0xFF61 + 0x10 = U+FF71.
            out.code_point(0xFF61 - 0xA1 + byte);
            return Step{2, false};
        }
        if (lead == 0x8F && in(byte, 0xA1, 0xFE)) {
            // The input ends inside a three-byte sequence: one error covers both bytes that are
            // left.
            if (i + 2 == n)
                return fail(out, 2);
            unsigned char trail = p[i + 2];
            char32_t cp = 0;
            // With a trail out of range cp stays 0, which finish_pair turns into the error.
            if (in(trail, 0xA1, 0xFE))
                cp = index::jis0212.code_point((byte - 0xA1) * 94 + trail - 0xA1);
            // finish_pair counts only the last two bytes, so 0x8F is added here. For 8F B0 41 it
            // returns 1, the total is 2, and 41 is read again as "A".
            Step step = finish_pair(out, cp, trail);
            return Step{step.used + 1, step.error};
        }
        // Stays 0 for 0x8E or 0x8F with an unsuitable second byte, so those end as errors too. A4
        // A2 gives pointer 3 * 94 + 1 = 283.
        char32_t cp = 0;
        if (in(lead, 0xA1, 0xFE) && in(byte, 0xA1, 0xFE))
            cp = index::jis0208.code_point((lead - 0xA1) * 94 + byte - 0xA1);
        return finish_pair(out, cp, byte);
    });
}

// The EUC-JP and Shift_JIS encoders look U+2212 MINUS SIGN up as U+FF0D.
char32_t jis_substitute(char32_t cp)
{
    return cp == 0x2212 ? 0xFF0D : cp;
}

std::optional<std::size_t> encode_euc_jp(std::string_view text, ByteSink& out)
{
    // §12.1.2 EUC-JP encoder.
    const ReverseIndex& table = jis0208_reverse();
    return encode_multi_byte(text, out, [&](char32_t cp) {
        // One way only: the decoder passes 5C and 7E through as backslash and tilde.
        if (cp == 0x00A5 || cp == 0x203E) {
            out.room(1);
            out.put(cp == 0x00A5 ? 0x5C : 0x7E);
        } else if (cp >= 0xFF61 && cp <= 0xFF9F) {
            out.put2(0x8E, static_cast<unsigned char>(cp - 0xFF61 + 0xA1));
        } else {
            // Only jis0208 is searched, so a character found in jis0212 alone, such as U+4E02, is
            // refused although the decoder can produce it.
            std::uint32_t pointer = table.pointer(jis_substitute(cp));
            if (pointer == ReverseIndex::none)
                return false;
            // Pointer 283 splits into row 3 and cell 1, giving A4 A2.
            out.put2(static_cast<unsigned char>(pointer / 94 + 0xA1), static_cast<unsigned char>(pointer % 94 + 0xA1));
        }
        return true;
    });
}

bool decode_iso_2022_jp(std::string_view bytes, ByteSink& out)
{
    // §12.2.1 ISO-2022-JP decoder, state by state, with the end of the stream read as one more
    // pseudo-byte. "Prepend" steps the read position back: the bytes to read again are always
    // the ones just read (an escape's lead is the byte before the current one).
    enum class State { Ascii, Roman, Katakana, LeadByte, TrailByte, EscapeStart, Escape };
    // Being negative, this value also passes tests like `byte <= 0x7F`, so the states must check
    // for it before they test ranges.
    constexpr int end_of_stream = -1;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    State state = State::Ascii;
    // The state chosen by the last accepted escape. A broken escape falls back to it, since
    // `state` has by then moved on to EscapeStart or Escape.
    State output_state = State::Ascii;
    // Holds the first byte of a character in TrailByte, and the 0x24 or 0x28 of an escape in
    // Escape.
    int lead = 0;
    // Set by an accepted escape and cleared by the next character or error, so finding it set at
    // another escape means nothing came between the two.
    bool output = false; // the standard's "output flag"
    bool errors = false;
    auto error = [&] {
        out.replacement();
        errors = true;
    };
    // No end condition: the loop finishes when Ascii, Roman, Katakana or LeadByte reads the end of
    // the stream. The other states report an error there and move to one of these four.
    for (std::size_t i = 0;;) {
        const int byte = i < n ? p[i] : end_of_stream;
        ++i;
        switch (state) {
        case State::Ascii:
        case State::Roman:
            if (byte == 0x1B) {
                state = State::EscapeStart;
            } else if (byte == end_of_stream) {
                return errors;
            } else if (state == State::Roman && byte == 0x5C) {
                output = false;
                out.code_point(0x00A5);
            } else if (state == State::Roman && byte == 0x7E) {
                output = false;
                out.code_point(0x203E);
            } else if (byte <= 0x7F && byte != 0x0E && byte != 0x0F) {
                output = false;
                out.room(1);
                out.put(static_cast<unsigned char>(byte));
            } else {
                output = false;
                error();
            }
            break;
        case State::Katakana:
            if (byte == 0x1B) {
                state = State::EscapeStart;
            } else if (byte == end_of_stream) {
                return errors;
            } else if (byte >= 0x21 && byte <= 0x5F) {
                output = false;
                // 0x21 to 0x5F map in order to U+FF61 to U+FF9F.
                out.code_point(0xFF61 - 0x21 + byte);
            } else {
                output = false;
                error();
            }
            break;
        case State::LeadByte:
            if (byte == 0x1B) {
                state = State::EscapeStart;
            } else if (byte == end_of_stream) {
                return errors;
            } else if (byte >= 0x21 && byte <= 0x7E) {
                output = false;
                lead = byte;
                state = State::TrailByte;
            } else {
                output = false;
                error();
            }
            break;
        case State::TrailByte:
            if (byte == 0x1B) {
                state = State::EscapeStart;
                // The error is for the lead byte left without a trail; the escape itself still
                // counts.
                error();
            } else if (byte >= 0x21 && byte <= 0x7E) {
                // Set before the lookup, so that decoding goes on with a new pair whether or not
                // the pointer has an entry.
                state = State::LeadByte;
                // 46 7C gives 37 * 94 + 91 = 3569, which is U+65E5.
                char32_t cp = index::jis0208.code_point(static_cast<std::uint32_t>((lead - 0x21) * 94 + byte - 0x21));
                if (cp != 0)
                    out.code_point(cp);
                else
                    error();
            } else {
                // A bad trail byte is dropped together with its lead under one error; it is not
                // read again.
                if (byte == end_of_stream)
                    --i; // prepend end of stream
                state = State::LeadByte;
                error();
            }
            break;
        case State::EscapeStart:
            if (byte == 0x24 || byte == 0x28) {
                lead = byte;
                state = State::Escape;
            } else {
                // Only the 0x1B is lost; the byte after it is decoded in the restored state.
                --i; // prepend byte
                output = false;
                state = output_state;
                error();
            }
            break;
        case State::Escape: {
            const int escape_lead = lead;
            lead = 0;
            State next = State::Escape; // "null"
            if (escape_lead == 0x28 && byte == 0x42)
                next = State::Ascii;
            else if (escape_lead == 0x28 && byte == 0x4A)
                next = State::Roman;
            else if (escape_lead == 0x28 && byte == 0x49)
                next = State::Katakana;
            else if (escape_lead == 0x24 && (byte == 0x40 || byte == 0x42))
                next = State::LeadByte;
            if (next != State::Escape) {
                state = output_state = next;
                // Copied first because the flag is set again for this escape. The new state takes
                // effect even when the error is written.
                const bool was_output = output;
                output = true;
                if (was_output)
                    error(); // an escape right after an escape
            } else {
                // Here i is two past the lead. In 1B 28 43 only 1B becomes U+FFFD, and 28 43 then
                // decode as "(C" in the ASCII state.
                i -= 2; // prepend lead and byte (or lead and the end of the stream)
                output = false;
                state = output_state;
                error();
            }
            break;
        }
        }
    }
}

std::optional<std::size_t> encode_iso_2022_jp(std::string_view text, ByteSink& out)
{
    // §12.2.2 ISO-2022-JP encoder. The output always ends in the ASCII state, also when an
    // unmappable character stops it.
    enum class State { Ascii, Roman, Jis0208 };
    const ReverseIndex& table = jis0208_reverse();
    State state = State::Ascii;
    // Writes the escape and updates `state` together, so the two cannot drift apart.
    auto switch_to = [&](State next) {
        static constexpr unsigned char ascii[] = {0x1B, 0x28, 0x42}, roman[] = {0x1B, 0x28, 0x4A},
                                       jis0208[] = {0x1B, 0x24, 0x42};
        const unsigned char* seq = next == State::Ascii ? ascii : next == State::Roman ? roman : jis0208;
        out.room(3);
        out.put(seq[0]);
        out.put(seq[1]);
        out.put(seq[2]);
        state = next;
    };
    // Closes with the ASCII escape before reporting the offset, so bytes already written end in
    // the ASCII state.
    auto stop = [&](std::size_t at) -> std::optional<std::size_t> {
        if (state != State::Ascii)
            switch_to(State::Ascii);
        return at;
    };
    for (std::size_t i = 0; i < text.size();) {
        Scalar s = read_scalar(text, i);
        // Nothing could be read here, and a length of 0 would never advance i.
        if (s.length == 0)
            return stop(i);
        char32_t cp = s.code_point;
        // Written as they are, these would act as control codes in the output. From the two-byte
        // state they first take the switch to ASCII below and are refused on the next turn.
        if (state != State::Jis0208 && (cp == 0x0E || cp == 0x0F || cp == 0x1B))
            return stop(i);
        if (cp < 0x80 && state == State::Ascii) {
            out.room(1);
            out.put(static_cast<unsigned char>(cp));
        } else if (state == State::Roman && ((cp < 0x80 && cp != 0x5C && cp != 0x7E) || cp == 0xA5 || cp == 0x203E)) {
            // Roman is kept for as long as possible; only backslash and tilde force a switch,
            // since 5C and 7E stand for U+00A5 and U+203E here.
            out.room(1);
            out.put(static_cast<unsigned char>(cp == 0xA5 ? 0x5C : cp == 0x203E ? 0x7E : cp));
        } else if (cp < 0x80) {
            switch_to(State::Ascii);
            // i has not moved, so the same code point comes round again and is now written in the
            // new state.
            continue; // prepend code point
        } else if (cp == 0xA5 || cp == 0x203E) {
            switch_to(State::Roman);
            continue;
        } else {
            if (cp == 0x2212)
                cp = 0xFF0D;
            // This encoder has no half-width katakana state, so they are widened first: U+FF71
            // becomes 25 22 and does not decode back to itself.
            if (cp >= 0xFF61 && cp <= 0xFF9F)
                cp = index::iso_2022_jp_katakana[cp - 0xFF61];
            // Looked up before any switch, so a character without a pointer leaves no useless
            // escape behind.
            std::uint32_t pointer = table.pointer(cp);
            if (pointer == ReverseIndex::none)
                return stop(i);
            if (state != State::Jis0208) {
                switch_to(State::Jis0208);
            }
            // Pointer 3569 gives 37 and 91, which is 46 7C.
            out.put2(static_cast<unsigned char>(pointer / 94 + 0x21), static_cast<unsigned char>(pointer % 94 + 0x21));
        }
        i += s.length;
    }
    if (state != State::Ascii)
        switch_to(State::Ascii);
    return std::nullopt;
}

bool decode_shift_jis(std::string_view bytes, ByteSink& out)
{
    // §12.3.1 Shift_JIS decoder: `lead` is the byte at i, `byte` the one after it.
    return decode_multi_byte(bytes, out, [&](const unsigned char* p, std::size_t i, std::size_t n) {
        unsigned char lead = p[i];
        // Single bytes, handled before any second byte is looked at.
        if (lead == 0x80 || in(lead, 0xA1, 0xDF)) {
            out.code_point(lead == 0x80 ? 0x80 : 0xFF61 - 0xA1 + lead);
            return Step{1, false};
        }
        if ((!in(lead, 0x81, 0x9F) && !in(lead, 0xE0, 0xFC)) || i + 1 == n)
            return fail(out, 1);
        unsigned char byte = p[i + 1];
        char32_t cp = 0;
        if (in(byte, 0x40, 0x7E) || in(byte, 0x80, 0xFC)) {
            // Trail bytes skip 0x7F, so those above it sit one lower in the row.
            unsigned offset = byte < 0x7F ? 0x40 : 0x41;
            // Closes the gap between the lead ranges: 0x9F gives 0x1E and 0xE0 gives 0x1F. Thus 82
            // A0 is 1 * 188 + 95 = 283.
            unsigned lead_offset = lead < 0xA0 ? 0x81 : 0xC1;
            std::uint32_t pointer = (lead - lead_offset) * 188 + byte - offset;
            // F0 40 is pointer 8836 and gives U+E000; F9 FC is 10715 and gives U+E757.
            if (pointer >= 8836 && pointer <= 10715)
                cp = 0xE000 - 8836 + pointer; // end-user-defined
            else
                cp = index::jis0208.code_point(pointer);
        }
        return finish_pair(out, cp, byte);
    });
}

std::optional<std::size_t> encode_shift_jis(std::string_view text, ByteSink& out)
{
    // §12.3.2 Shift_JIS encoder.
    const ReverseIndex& table = shift_jis_reverse();
    return encode_multi_byte(text, out, [&](char32_t cp) {
        if (cp == 0x80 || cp == 0xA5 || cp == 0x203E || (cp >= 0xFF61 && cp <= 0xFF9F)) {
            out.room(1);
            out.put(static_cast<unsigned char>(cp == 0x80 ? 0x80
                    : cp == 0xA5                          ? 0x5C
                    : cp == 0x203E                        ? 0x7E
                                                          : cp - 0xFF61 + 0xA1));
            return true;
        }
        // The private-use range that the decoder computes is not in this table, so U+E000 is
        // refused.
        std::uint32_t pointer = table.pointer(jis_substitute(cp));
        if (pointer == ReverseIndex::none)
            return false;
        unsigned lead = pointer / 188;
        // The decoder's two offsets in reverse: 283 gives lead 1 and trail 95, hence 82 A0.
        unsigned lead_offset = lead < 0x1F ? 0x81 : 0xC1;
        unsigned trail = pointer % 188;
        unsigned offset = trail < 0x3F ? 0x40 : 0x41;
        out.put2(static_cast<unsigned char>(lead + lead_offset), static_cast<unsigned char>(trail + offset));
        return true;
    });
}

} // namespace

bool decode_japanese(Japanese variant, std::string_view bytes, ByteSink& out)
{
    switch (variant) {
    case Japanese::EucJp: return decode_euc_jp(bytes, out);
    case Japanese::Iso2022Jp: return decode_iso_2022_jp(bytes, out);
    case Japanese::ShiftJis: return decode_shift_jis(bytes, out);
    }
    // Reached only with a value that is none of the enumerators; nothing is written.
    return false;
}

std::optional<std::size_t> encode_japanese(Japanese variant, std::string_view text, ByteSink& out)
{
    switch (variant) {
    case Japanese::EucJp: return encode_euc_jp(text, out);
    case Japanese::Iso2022Jp: return encode_iso_2022_jp(text, out);
    case Japanese::ShiftJis: return encode_shift_jis(text, out);
    }
    // Likewise, but reported as a stop at the first character.
    return 0;
}

} // namespace uvak::whatwg
