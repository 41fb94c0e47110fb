/*
 * Turns a path into the record the editor opens: type and size are settled from metadata, the file
 * is read whole, its encoding is chosen from a label, a byte-order mark or the bytes themselves,
 * and the text is decoded with its line endings made uniform. A step that refuses the file ends
 * the read with an error value, and the metadata checks come before any content is loaded. The
 * digest must be taken before the mark is cut off, and the line breaks counted before they are
 * normalised.
 */
#include "editor/backend/textio/read.hh"

#include "base/fd_io.hh"
#include "base/unique_fd.hh"
#include "base/utf8.hh"
#include "editor/backend/platform/file_time.hh"
#include "editor/backend/textio/decode.hh"
#include "editor/backend/textio/detection.hh"
#include "editor/backend/textio/digest.hh"
#include "editor/backend/textio/in_place.hh"
#include "editor/backend/textio/legacy_guess.hh"
#include "editor/backend/textio/line_breaks.hh"
#include "editor/backend/textio/round_trip.hh"
#include "editor/backend/textio/whatwg/encoding.hh"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace uvak::textio {

namespace {

// Asks the kernel by really opening the file, so that permissions and a read-only mount both
// count. Without O_TRUNC or O_CREAT the attempt neither empties nor creates a file, and the
// descriptor closes as the function returns.
bool opens_for_writing(const std::string& path)
{
    return bool(base::UniqueFd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)));
}

// The codec and the length of the byte-order mark to skip, or the error ending the read.
struct Choice {
    Codec codec;
    std::size_t skip = 0;
    bool known_valid = false; // already checked to be valid UTF-8
};

// The first test that answers wins, so their order is part of the result; the legacy guess at the
// end takes whatever the others left.
base::Result<Choice, TextError> choose_codec(std::string_view bytes, std::optional<std::string_view> label)
{
    if (label) {
        std::optional<Codec> codec = Codec::parse(*label);
        if (!codec)
            return TextError::unknown_encoding(*label);
        const std::string_view bom = codec->bom();
        // Only the codec's own mark is skipped: FE FF under the label UTF-16LE stays in the text
        // as a character.
        return Choice{*codec, !bom.empty() && bytes.starts_with(bom) ? bom.size() : 0};
    }
    for (const Codec& codec : {Codec::utf8(), Codec::utf16le(), Codec::utf16be()})
        if (bytes.starts_with(codec.bom()))
            return Choice{codec, codec.bom().size()};
    if (bytes.size() >= 4)
        if (std::optional<Codec> utf16 = utf16_without_bom(bytes))
            return Choice{*utf16, 0};
    if (looks_binary(bytes)) {
        // UTF-16 text can look binary because of its many zero bytes, so it gets one more try
        // before the refusal.
        if (std::optional<Codec> utf16 = utf16_of_one_script(bytes))
            return Choice{*utf16, 0};
        return TextError::binary();
    }
    // ISO-2022-JP is written in seven-bit bytes, which are valid UTF-8 too, so it must be
    // recognised before the UTF-8 test claims it.
    if (looks_iso_2022_jp(bytes))
        return Choice{Codec::of(*whatwg::encoding_for_label("iso-2022-jp")), 0};
    if (base::is_valid_utf8(bytes))
        return Choice{Codec::utf8(), 0, true};
    return Choice{Codec::of(guess_legacy(bytes)), 0};
}

} // namespace

base::Result<base::UniqueFd, TextError> open_regular(const FilePath& path)
{
    base::UniqueFd file(::open(path.bytes.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file)
        return TextError::io(path.shown, SysError::from_errno(errno));
    struct stat st;
    if (::fstat(file.get(), &st) != 0)
        return TextError::io(path.shown, SysError::from_errno(errno));
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? TextError::folder(path.shown) : TextError::special(path.shown);
    // O_NONBLOCK only served to get past the opening of a pipe; the caller receives a blocking
    // descriptor with its other flags unchanged.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return TextError::io(path.shown, SysError::from_errno(errno));
    return file;
}

base::Result<Opened, TextError> read_file(const FilePath& path, std::optional<std::string_view> label, bool force)
{
    struct stat st;
    if (::stat(path.bytes.c_str(), &st) != 0)
        return TextError::io(path.shown, SysError::from_errno(errno));
    if (S_ISDIR(st.st_mode))
        return TextError::folder(path.shown);
    // Checked before opening too: opening some devices has effects of its own.
    if (!S_ISREG(st.st_mode))
        return TextError::special(path.shown);
    const std::uint64_t size = std::uint64_t(std::max<off_t>(st.st_size, 0));
    if (size > huge_file_bytes)
        return TextError::huge(path.shown, size);
    if (size > large_file_bytes && !force)
        return TextError::large(path.shown, size);

    // A file that grows past the limit while being read stops the read with the size reached.
    const std::uint64_t limit = force ? huge_file_bytes : large_file_bytes;
    base::Result<base::UniqueFd, TextError> file = open_regular(path);
    if (!file)
        return std::move(file).error();
    base::ReadAll content = base::read_all(file.value().get(), std::size_t(size), std::size_t(limit));
    file.value().reset();
    if (content.error != 0)
        return TextError::io(path.shown, SysError::from_errno(content.error));
    if (content.over_limit)
        return force ? TextError::huge(path.shown, content.bytes.size())
                     : TextError::large(path.shown, content.bytes.size());

    std::string& bytes = content.bytes;
    base::Result<Choice, TextError> choice = choose_codec(bytes, label);
    if (!choice)
        return std::move(choice).error();
    const Choice& chosen = choice.value();
    // Of the bytes as they are on disk, mark included: what a save from the file checks it still holds.
    std::optional<std::string> digest;
    if (carries_digest(chosen.codec, bytes.size()))
        digest = digest_hex(bytes);
    bytes.erase(0, chosen.skip);
    // A legacy text is checked to save back to its own bytes; the UTF codecs always do.
    const bool legacy = chosen.codec.kind == Codec::Kind::Other;
    // The decoder takes the bytes over, so the comparison needs a copy of its own; the other
    // codecs do not pay for one.
    std::string original = legacy ? bytes : std::string();
    Decoded decoded =
        chosen.known_valid ? Decoded{std::move(bytes), false} : decode_with(chosen.codec, std::move(bytes));
    // The count stays 0 for a lossy text, whose own flag already says that it will not save back
    // exactly.
    const std::uint64_t rewritten =
        legacy && !decoded.lossy ? rewritten_characters(chosen.codec, original, decoded.text) : 0;
    // Frees the copy before normalisation starts, so that it is not held in memory alongside the
    // text any longer than needed.
    original = std::string();

    // Counted first, because normalisation leaves no trace of which breaks the file had.
    const BreakCounts breaks = count_breaks(decoded.text);
    Opened opened;
    opened.text = normalize_eol(std::move(decoded.text));
    opened.encoding = std::string(chosen.codec.name());
    opened.bom = chosen.skip > 0;
    opened.eol = breaks.dominant();
    opened.mixed_eol = breaks.mixed();
    opened.lossy = decoded.lossy;
    opened.rewritten = rewritten;
    opened.readonly = !opens_for_writing(path.bytes);
    opened.stat = stat(path.bytes);
    // A digest lets later saves send only their changes; a lossy text no longer stands for the
    // file's exact bytes, so it gets none.
    if (!opened.lossy)
        opened.digest = std::move(digest);
    if (settle_leftover(path.bytes))
        if (std::optional<std::string> leftover = leftover_path(path.bytes))
            opened.leftover = path_text(*leftover);
    return opened;
}

Stat stat(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return {};
    const timespec mtime = platform::modification_time(st);
    Stat out;
    out.exists = true;
    // Whole milliseconds, the rest cut off: 1700000000 s and 987654321 ns give 1700000000987. A
    // time before 1970 becomes 0, since the field is unsigned.
    out.mtime = mtime.tv_sec < 0 ? 0 : std::uint64_t(mtime.tv_sec) * 1000 + std::uint64_t(mtime.tv_nsec) / 1000000;
    out.size = std::uint64_t(std::max<off_t>(st.st_size, 0));
    return out;
}

} // namespace uvak::textio
