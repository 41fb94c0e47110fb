// Any bytes read as a journal: reading never fails, stops within the bytes, and what it calls whole
// reads again the same way.
#include "editor/backend/recovery_journal.hh"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace uvak::recovery;
    // The header is given most of the time, so that the fuzzer spends its effort on the records.
    std::string bytes;
    if (size > 0 && data[0] % 4 != 0)
        bytes = journal_header();
    if (size > 0)
        bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const Journal journal = read_journal(bytes);
    check(journal.whole <= bytes.size());
    check((journal.damage == Damage::None) == (journal.whole == bytes.size() && journal.version == journal_version));
    if (journal.whole > 0) {
        const Journal again = read_journal(std::string_view(bytes).substr(0, journal.whole));
        check(again.damage == Damage::None);
        check(again.changes == journal.changes);
        check(again.text == journal.text);
        check(again.meta == journal.meta);
    }
    return 0;
}
