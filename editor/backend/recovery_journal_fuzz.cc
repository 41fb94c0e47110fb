// Any bytes read as a journal: reading never fails, stops within the bytes, and what it calls whole
// reads again the same way. Half of the inputs are taken as records (kind and payload, split at
// 0xFF) framed with valid checksums, then cut short, so that the fuzzer reaches the payloads' reading
// rather than stopping at the first checksum.
#include "editor/backend/recovery_journal.hh"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

std::string framed(std::string_view input)
{
    using namespace uvak::recovery;
    std::string bytes = journal_header();
    std::size_t cut = std::string::npos;
    if (input.size() >= 2) {
        cut = std::uint8_t(input[0]) | std::size_t(std::uint8_t(input[1])) << 8;
        input.remove_prefix(2);
    }
    while (!input.empty()) {
        const auto end = input.find('\xff');
        const auto record = input.substr(0, end);
        if (!record.empty())
            bytes += journal_record(Kind(record[0]), record.substr(1));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    // A cut of 0xFFFF keeps the whole journal.
    if (cut != 0xffff && cut < bytes.size())
        bytes.resize(cut);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace uvak::recovery;
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string bytes;
    if (data[0] % 2 == 0)
        bytes = framed(input);
    else
        bytes.assign(input);
    const Journal journal = read_journal(bytes);
    check(journal.whole <= bytes.size());
    check((journal.damage == Damage::None) == (journal.whole == bytes.size() && journal.version == journal_version));
    if (journal.whole > 0) {
        const Journal again = read_journal(std::string_view(bytes).substr(0, journal.whole));
        check(again.damage == Damage::None);
        check(again.changes == journal.changes);
        check(again.text == journal.text);
        check(again.meta == journal.meta);
        check(again.length == journal.length);
    }
    return 0;
}
