// Any file bytes and any change set of a few sections through a save's changed text: it never reads or
// writes out of bounds, and keeping the whole text of a UTF-8 file gives back that text as it was read.
#include "base/utf8.hh"
#include "editor/backend/textio/changed.hh"
#include "editor/backend/textio/line_breaks.hh"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // The first byte: the size of a read; the next three: sections kept, removed or replaced.
    const std::size_t piece = 1 + data[0] % 16;
    std::vector<Section> sections;
    for (std::size_t i = 1; i < 4; ++i)
        sections.push_back({std::uint64_t(data[i] >> 2), (data[i] & 1) != 0, (data[i] & 2) ? "é\n" : ""});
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
    ChangedFile kept(memory_file(bytes), digest_hex(bytes), {{units, false, ""}}, {}, piece);
    const std::string whole = all_of(kept);
    check(!kept.failure() && whole == read);
    return 0;
}
