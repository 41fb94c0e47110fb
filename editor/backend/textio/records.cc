/*
 * Gives the values that cross between file handling and the page their names, messages and JSON
 * form. Encoding labels are resolved to a codec, whose name and mark are then looked up by its
 * kind; line endings share one table of names for reading and writing JSON. Failures are built by
 * small factories that fix a stable code and a French message, and the serialisers at the end
 * leave out optional members that hold nothing.
 */
#include "editor/backend/textio/records.hh"

#include "editor/backend/textio/whatwg/encoding.hh"

#include <array>
#include <cerrno>

namespace uvak::textio {

namespace {

// The Unicode white-space characters beyond ASCII, in UTF-8.
constexpr std::array<std::string_view, 19> wide_spaces{
    "\xC2\x85",
    "\xC2\xA0",
    "\xE1\x9A\x80",
    "\xE2\x80\x80",
    "\xE2\x80\x81",
    "\xE2\x80\x82",
    "\xE2\x80\x83",
    "\xE2\x80\x84",
    "\xE2\x80\x85",
    "\xE2\x80\x86",
    "\xE2\x80\x87",
    "\xE2\x80\x88",
    "\xE2\x80\x89",
    "\xE2\x80\x8A",
    "\xE2\x80\xA8",
    "\xE2\x80\xA9",
    "\xE2\x80\xAF",
    "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Byte length of the white-space character that `s` ends with (or starts with), or 0. Works on
// raw bytes, so a label that is not valid UTF-8 is simply not trimmed there.
std::size_t space_at(std::string_view s, bool at_end)
{
    if (!s.empty()) {
        const char edge = at_end ? s.back() : s.front();
        // Tab to carriage return is the range 9 to 13, which takes in line feed, vertical tab and
        // form feed.
        if ((edge >= '\t' && edge <= '\r') || edge == ' ')
            return 1;
    }
    for (std::string_view w : wide_spaces)
        if (at_end ? s.ends_with(w) : s.starts_with(w))
            return w.size();
    return 0;
}

// Takes one character off per turn, as spaces of different widths may be mixed: a no-break space
// drops 2 bytes, a plain one after it 1. A result of 0 ends the loop, and an empty view gives 0.
// The result still points into the caller's text.
std::string_view trim_unicode_space(std::string_view s)
{
    while (std::size_t n = space_at(s, false))
        s.remove_prefix(n);
    while (std::size_t n = space_at(s, true))
        s.remove_suffix(n);
    return s;
}

std::string quoted(std::string_view path)
{
    return "« " + std::string(path) + " »";
}

} // namespace

// Words a value for an "invalid type" message: 5 gives integer `5`, and a string comes with the
// quotes and escapes of its JSON form. Arrays and objects are only named, so that a large one does
// not flood the message.
std::string json_kind(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
    }
}

// Works in two stages: common spellings are matched after lowering ASCII letters and turning
// underscores into hyphens, then the WHATWG table gets the trimmed label. The table sees the label
// with its underscores, since names such as shift_jis are spelled with them.
std::optional<Codec> Codec::parse(std::string_view label)
{
    std::string_view trimmed = trim_unicode_space(label);
    std::string normal(trimmed);
    for (char& c : normal) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        else if (c == '_')
            c = '-';
    }
    if (normal == "utf8" || normal == "utf-8")
        return utf8();
    // Without a byte order in the label, little-endian is meant: " UTF_16 " is trimmed and
    // normalised to utf-16 and ends here.
    if (normal == "utf-16" || normal == "utf-16le")
        return utf16le();
    if (normal == "utf-16be")
        return utf16be();
    // Must come before the table, where the WHATWG standard makes these labels mean windows-1252,
    // which differs from ISO-8859-1 in the bytes 80 to 9F.
    if (normal == "latin1" || normal == "latin-1" || normal == "iso8859-1" || normal == "iso-8859-1")
        return latin1();

    const whatwg::Encoding* found = whatwg::encoding_for_label(trimmed);
    // These two are in the standard's table but are refused here just like a label that is not
    // found.
    if (found == nullptr || found == &whatwg::replacement() || found == &whatwg::x_user_defined())
        return std::nullopt;
    // Aliases known only to the table, such as unicode-1-1-utf-8, are brought back to the built-in
    // kinds, because other code compares the kind, for instance to decide on a digest.
    if (found == &whatwg::utf_8())
        return utf8();
    if (found == &whatwg::utf_16le())
        return utf16le();
    if (found == &whatwg::utf_16be())
        return utf16be();
    return of(*found);
}

std::string_view Codec::name() const
{
    switch (kind) {
    case Kind::Utf8: return "UTF-8";
    case Kind::Utf16Le: return "UTF-16LE";
    case Kind::Utf16Be: return "UTF-16BE";
    case Kind::Latin1: return "ISO-8859-1";
    case Kind::Other: break;
    }
    // Reached only for Kind::Other, which must therefore come with an encoding to point to.
    return other->name();
}

// An empty view means that the codec has no mark, as for ISO-8859-1 and the table's encodings.
std::string_view Codec::bom() const
{
    switch (kind) {
    case Kind::Utf8: return "\xEF\xBB\xBF";
    case Kind::Utf16Le: return "\xFF\xFE";
    case Kind::Utf16Be: return "\xFE\xFF";
    default: return {};
    }
}

std::string_view eol_name(Eol eol)
{
    switch (eol) {
    case Eol::Crlf: return "crlf";
    case Eol::Cr: return "cr";
    case Eol::Lf: break;
    }
    return "lf";
}

// Writes `detail` only on failure. Names must match exactly: "CRLF" in capitals is an unknown
// variant.
std::optional<Eol> eol_from_json(const nlohmann::json& value, std::string& detail)
{
    if (!value.is_string()) {
        detail = "invalid type: " + json_kind(value) + ", expected string or map";
        return std::nullopt;
    }
    // A reference avoids copying the string; the type check above is what makes this call valid,
    // as it throws for other types.
    const auto& s = value.get_ref<const std::string&>();
    for (Eol eol : {Eol::Lf, Eol::Crlf, Eol::Cr})
        if (s == eol_name(eol))
            return eol;
    detail = "unknown variant `" + s + "`, expected one of `lf`, `crlf`, `cr`";
    return std::nullopt;
}

// Failures the user can understand get a code and a sentence of their own; the others keep the
// system's text under "io".
TextError TextError::io(std::string_view path, const SysError& error)
{
    if (error.number == ENOENT)
        return of("notfound", quoted(path) + " : fichier introuvable");
    if (error.number == EACCES || error.number == EPERM)
        return of("permission", quoted(path) + " : accès refusé");
    return about(path, "io", error.text());
}

// Leaves size, character and line unset, so the JSON omits them unless a caller fills them in.
TextError TextError::of(std::string code, std::string message)
{
    TextError error;
    error.code = std::move(code);
    error.message = std::move(message);
    return error;
}

TextError TextError::about(std::string_view path, std::string code, std::string_view reason)
{
    return of(std::move(code), quoted(path) + " : " + std::string(reason));
}

TextError TextError::folder(std::string_view path)
{
    return of("folder", quoted(path) + " est un dossier.");
}

TextError TextError::special(std::string_view path)
{
    return of("special",
        quoted(path) +
            " n'est pas un fichier ordinaire (tube nommé, socket ou périphérique) : UvakText ne peut pas l'ouvrir.");
}

TextError TextError::special_save(std::string_view path)
{
    return of("special",
        quoted(path) +
            " n'est pas un fichier ordinaire (tube nommé, socket ou périphérique) : UvakText ne peut pas y "
            "enregistrer.");
}

TextError TextError::large(std::string_view path, std::uint64_t size)
{
    // Whole mebibytes, rounded down: 52428801 bytes read as 50 Mo, so the message cannot show the
    // byte over the limit; the `size` member keeps the exact number.
    TextError error =
        of("large", quoted(path) + " fait " + std::to_string(size / 1048576) + " Mo : l'ouvrir peut être lent.");
    error.size = size;
    return error;
}

TextError TextError::huge(std::string_view path, std::uint64_t size)
{
    TextError error =
        of("huge", quoted(path) + " est trop volumineux (" + std::to_string(size / 1048576) + " Mo) pour UvakText.");
    error.size = size;
    return error;
}

TextError TextError::binary()
{
    return of("binary", "Ce fichier n'est pas un fichier texte (fichier binaire).");
}

TextError TextError::unknown_encoding(std::string_view label)
{
    return of("encoding", "Encodage inconnu : " + std::string(label));
}

void to_json(nlohmann::json& j, Eol eol)
{
    j = std::string(eol_name(eol));
}
// nlohmann's ordered and plain JSON are distinct types, so each needs its own overload; the one
// for ordered JSON serves the records below.
void to_json(nlohmann::ordered_json& j, Eol eol)
{
    j = std::string(eol_name(eol));
}

void to_json(nlohmann::ordered_json& j, const Stat& stat)
{
    j = nlohmann::ordered_json::object();
    j["exists"] = stat.exists;
    j["mtime"] = stat.mtime;
    j["size"] = stat.size;
}

// Members appear in the order they are set. The line ending and the metadata go through their own
// overloads above.
void to_json(nlohmann::ordered_json& j, const Opened& opened)
{
    j = nlohmann::ordered_json::object();
    j["text"] = opened.text;
    j["encoding"] = opened.encoding;
    j["bom"] = opened.bom;
    j["eol"] = opened.eol;
    j["mixed_eol"] = opened.mixed_eol;
    j["lossy"] = opened.lossy;
    j["stat"] = opened.stat;
    j["readonly"] = opened.readonly;
    // From here on a member is present only when it has something to say, so a reader must treat
    // its absence as none, or as 0 for `rewritten`.
    if (opened.leftover)
        j["leftover"] = *opened.leftover;
    if (opened.digest)
        j["digest"] = *opened.digest;
    if (opened.rewritten > 0)
        j["rewritten"] = opened.rewritten;
}

void to_json(nlohmann::ordered_json& j, const TextError& error)
{
    j = nlohmann::ordered_json::object();
    j["code"] = error.code;
    j["message"] = error.message;
    // Tested for presence, not for value, so a size or line of 0 would still be written.
    if (error.size)
        j["size"] = *error.size;
    if (error.ch)
        j["ch"] = *error.ch;
    if (error.line)
        j["line"] = *error.line;
}

} // namespace uvak::textio
