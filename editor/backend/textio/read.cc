#include "editor/backend/textio/read.hh"

#include "editor/backend/platform/fd_io.hh"
#include "editor/backend/platform/file_time.hh"
#include "editor/backend/platform/unique_fd.hh"
#include "editor/backend/textio/atomic_write.hh"
#include "editor/backend/textio/decode.hh"
#include "editor/backend/textio/detection.hh"
#include "editor/backend/textio/legacy_guess.hh"
#include "editor/backend/textio/line_breaks.hh"
#include "editor/backend/textio/whatwg/encoding.hh"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace uvak::textio {

namespace {

// The whole content; a file that turns out larger than `limit` while being read (it grew, or it
// is a device whose metadata size means nothing) stops the read with the size reached.
platform::ReadAll read_whole(const std::string& path, std::uint64_t expected, std::uint64_t limit)
{
    platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return {{}, errno, false};
    return platform::read_all(file.get(), std::size_t(expected), std::size_t(limit));
}

bool opens_for_writing(const std::string& path)
{
    return bool(platform::UniqueFd(::open(path.c_str(), O_WRONLY | O_CLOEXEC)));
}

// The codec and the length of the byte-order mark to skip, or the error ending the read.
struct Choice {
    Codec codec;
    std::size_t skip = 0;
    bool known_valid = false; // already checked to be valid UTF-8
};

Result<Choice, TextError> choose_codec(std::string_view bytes, std::optional<std::string_view> label)
{
    if (label) {
        std::optional<Codec> codec = Codec::parse(*label);
        if (!codec)
            return TextError::unknown_encoding(*label);
        const std::string_view bom = codec->bom();
        return Choice{*codec, !bom.empty() && bytes.starts_with(bom) ? bom.size() : 0};
    }
    for (const Codec& codec : {Codec::utf8(), Codec::utf16le(), Codec::utf16be()})
        if (bytes.starts_with(codec.bom()))
            return Choice{codec, codec.bom().size()};
    if (bytes.size() >= 4)
        if (std::optional<Codec> utf16 = utf16_without_bom(bytes))
            return Choice{*utf16, 0};
    if (looks_binary(bytes))
        return TextError::binary();
    if (whatwg::is_valid_utf8(bytes))
        return Choice{Codec::utf8(), 0, true};
    return Choice{Codec::of(guess_legacy(bytes)), 0};
}

} // namespace

Result<Opened, TextError> read_file(const std::string& path, std::optional<std::string_view> label, bool force)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return TextError::io(path, SysError::from_errno(errno));
    if (S_ISDIR(st.st_mode))
        return TextError::folder(path);
    const std::uint64_t size = std::uint64_t(std::max<off_t>(st.st_size, 0));
    if (size > huge_file_size)
        return TextError::huge(path, size);
    if (size > large_file_size && !force)
        return TextError::large(path, size);

    const std::uint64_t limit = force ? huge_file_size : large_file_size;
    platform::ReadAll content = read_whole(path, size, limit);
    if (content.error != 0)
        return TextError::io(path, SysError::from_errno(content.error));
    if (content.over_limit)
        return force ? TextError::huge(path, content.bytes.size()) : TextError::large(path, content.bytes.size());

    std::string& bytes = content.bytes;
    Result<Choice, TextError> choice = choose_codec(bytes, label);
    if (!choice)
        return std::move(choice).error();
    const Choice& chosen = choice.value();
    bytes.erase(0, chosen.skip);
    Decoded decoded =
        chosen.known_valid ? Decoded{std::move(bytes), false} : decode_with(chosen.codec, std::move(bytes));

    const BreakCounts breaks = count_breaks(decoded.text);
    Opened opened;
    opened.text = normalize_eol(std::move(decoded.text));
    opened.encoding = std::string(chosen.codec.name());
    opened.bom = chosen.skip > 0;
    opened.eol = breaks.dominant();
    opened.mixed_eol = breaks.mixed();
    opened.lossy = decoded.lossy;
    opened.readonly = !opens_for_writing(path);
    opened.stat = stat(path);
    opened.recovery = leftover_recovery(path);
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
    out.mtime = mtime.tv_sec < 0 ? 0 : std::uint64_t(mtime.tv_sec) * 1000 + std::uint64_t(mtime.tv_nsec) / 1000000;
    out.size = std::uint64_t(std::max<off_t>(st.st_size, 0));
    return out;
}

} // namespace uvak::textio
