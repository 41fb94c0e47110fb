// Any file bytes and any change set of a few sections through a save's changed text: it never reads or
// writes out of bounds; on a UTF-8 file it gives exactly what applying the change set to the text in
// memory gives, or stops where that cannot be done; keeping the whole text gives it back as it was read.
#include "base/utf8.hh"
#include "editor/backend/textio/changed.hh"
#include "editor/backend/textio/line_breaks.hh"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

using namespace uvak::textio;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The bytes in a file of memory, read from its start.
uvak::base::UniqueFd memory_file(std::string_view bytes)
{
    uvak::base::UniqueFd fd(::memfd_create("changed_fuzz", MFD_CLOEXEC));
    check(bool(fd) && ::write(fd.get(), bytes.data(), bytes.size()) == ssize_t(bytes.size()));
    check(::lseek(fd.get(), 0, SEEK_SET) == 0);
    return fd;
}

std::string all_of(ChangedFile& changed)
{
    std::string text;
    while (auto more = changed.next())
        text += *more;
    return text;
}

// `sections` applied to `text` in memory, counting UTF-16 units as the editor does; none where they do not
// fit it (a length past its end or short of it, a position inside a character of two units).
std::optional<std::string> applied(std::string_view text, const std::vector<Section>& sections)
{
    std::string out;
    std::size_t at = 0;
    // Walks `units` units from `at`, copying them when `keep`; false inside a character or past the end.
    auto walk = [&](std::uint64_t units, bool keep) {
        while (units > 0) {
            if (at == text.size())
                return false;
            const auto lead = std::uint8_t(text[at]);
            const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            const std::uint64_t width = bytes == 4 ? 2 : 1;
            if (width > units)
                return false;
            if (keep)
                out.append(text.substr(at, bytes));
            at += bytes;
            units -= width;
        }
        return true;
    };
    for (const auto& section : sections) {
        if (!walk(section.length.units, !section.replaced))
            return std::nullopt;
        if (section.replaced)
            out += section.insert;
    }
    if (at != text.size())
        return std::nullopt;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // The first byte: the size of a read; the next three: sections kept, removed or replaced, as the
    // editor's form gives them (only a replacement inserts).
    const std::size_t piece = 1 + data[0] % 16;
    std::vector<Section> sections;
    for (std::size_t i = 1; i < 4; ++i)
        sections.push_back({std::uint64_t(data[i] >> 2), (data[i] & 1) != 0, (data[i] & 3) == 3 ? "é\n" : ""});
    const std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);

    ChangedFile changed(memory_file(bytes), digest_hex(bytes), sections, {}, piece);
    const std::string text = all_of(changed);
    check(changed.failure() || uvak::base::is_valid_utf8(text));

    if (!uvak::base::is_valid_utf8(bytes))
        return 0;
    std::string read = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    read = normalize_eol(std::move(read));
    std::uint64_t units = 0;
    for (unsigned char b : read)
        units += std::uint64_t((b & 0xC0) != 0x80) + std::uint64_t(b >= 0xF0);
    const std::optional<std::string> expected = applied(read, sections);
    check(bool(changed.failure()) == !expected);
    check(!expected || text == *expected);

    ChangedFile kept(memory_file(bytes), digest_hex(bytes), {{units, false, ""}}, {}, piece);
    const std::string whole = all_of(kept);
    check(!kept.failure() && whole == read);
    return 0;
}
