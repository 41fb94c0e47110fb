/*
 * Frames an unsaved document's state as length-prefixed, checksummed records and folds such
 * records back into one Journal. A writer puts journal_header first and a journal_record for each
 * entry after it. read_journal walks the records in order, checks each frame, and passes the body
 * to take, which applies it to the state built by the records before it. Order therefore matters:
 * a base resets the change sets, and change sets need a base ahead of them.
 */
#include "editor/backend/recovery_journal.hh"

#include <span>

#include "base/little_endian.hh"
#include "editor/backend/siphash.hh"
#include "editor/backend/storage.hh"

namespace uvak::recovery {

namespace {

// The checksum finds damage, not tampering: a fixed key is enough.
std::uint64_t checksum(std::string_view payload)
{
    return siphash13({0x7563657279656b31, 0x72636f7665727931},
        std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
}

// Whole numbers parsed from text count as unsigned unless they carry a minus sign, so 5 is taken
// while -5, 1.5 or "5" yield nothing. The record still counts then; only the journal's time stays
// as it was.
std::optional<std::uint64_t> time_of(const Json& value)
{
    auto found = value.find("time");
    if (found == value.end() || !found->is_number_unsigned())
        return std::nullopt;
    return found->get<std::uint64_t>();
}

// Takes one record's content into the journal; false when it makes no sense.
bool take(Journal& journal, Kind kind, std::string_view content)
{
    switch (kind) {
    case Kind::Text:
        journal.base = Kind::Text;
        journal.text.assign(content);
        journal.file = nullptr;
        journal.changes.clear();
        journal.length.reset();
        return true;
    case Kind::Meta:
    case Kind::File:
    case Kind::Changes: break;
    default: return false;
    }
    auto value = storage::parse_json(content);
    if (!value || !value->is_object())
        return false;
    // Records may carry older times than those before them: with 20 read first, a later record's 5
    // leaves the time at 20.
    if (auto time = time_of(*value))
        journal.time = std::max(journal.time, *time);
    if (kind == Kind::Meta) {
        journal.meta = std::move(*value);
        return true;
    }
    if (kind == Kind::File) {
        journal.base = Kind::File;
        journal.text.clear();
        journal.file = std::move(*value);
        journal.changes.clear();
        journal.length.reset();
        return true;
    }
    auto changes = value->find("changes");
    if (changes == value->end() || !changes->is_array())
        return false;
    // Changes without a base cannot be applied to anything.
    if (!journal.base)
        return false;
    for (auto& change : *changes)
        journal.changes.push_back(std::move(change));
    auto length = value->find("length");
    if (length != value->end() && length->is_number_unsigned())
        journal.length = length->get<std::uint64_t>();
    return true;
}

} // namespace

std::string_view damage_name(Damage damage)
{
    switch (damage) {
    case Damage::None: return "none";
    case Damage::Empty: return "empty";
    case Damage::Foreign: return "foreign";
    case Damage::Version: return "version";
    case Damage::Torn: return "torn";
    case Damage::Checksum: return "checksum";
    case Damage::Malformed: return "malformed";
    }
    return "malformed";
}

std::string journal_header()
{
    std::string out(journal_magic);
    base::append_le(out, journal_version);
    return out;
}

std::string journal_record(Kind kind, std::string_view payload)
{
    std::string body;
    body.reserve(payload.size() + 1);
    body.push_back(char(kind));
    body.append(payload);
    std::string out;
    out.reserve(record_overhead + body.size());
    // The length counts the kind byte, so the payload abc is written with a length of 4. It must
    // stay within record_limit, or read_journal reports the record as malformed.
    base::append_le(out, std::uint32_t(body.size()));
    base::append_le(out, checksum(body));
    out.append(body);
    return out;
}

Journal read_journal(std::string_view bytes)
{
    Journal journal;
    if (bytes.size() < header_size) {
        // A header cut short is still recognisably ours when what there is matches it.
        journal.damage =
            journal_magic.starts_with(bytes.substr(0, journal_magic.size())) ? Damage::Empty : Damage::Foreign;
        return journal;
    }
    if (bytes.substr(0, journal_magic.size()) != journal_magic) {
        journal.damage = Damage::Foreign;
        return journal;
    }
    journal.version = base::load_le<std::uint32_t>(bytes.data() + journal_magic.size());
    if (journal.version != journal_version) {
        journal.damage = Damage::Version;
        return journal;
    }
    std::size_t at = header_size;
    journal.whole = at;
    while (at < bytes.size()) {
        if (bytes.size() - at < record_overhead) {
            journal.damage = Damage::Torn;
            break;
        }
        const std::uint64_t size = base::load_le<std::uint32_t>(bytes.data() + at);
        const std::uint64_t sum = base::load_le<std::uint64_t>(bytes.data() + at + 4);
        // Tested before the bytes that remain, so an absurd length counts as malformed and not as
        // torn. Refusing 0 also means that body[0], the kind, exists further down.
        if (size == 0 || size > record_limit) {
            journal.damage = Damage::Malformed;
            break;
        }
        // At least record_overhead bytes remain at this point, so the subtraction cannot wrap
        // below zero.
        if (size > bytes.size() - at - record_overhead) {
            journal.damage = Damage::Torn;
            break;
        }
        const std::string_view body = bytes.substr(at + record_overhead, std::size_t(size));
        if (checksum(body) != sum) {
            journal.damage = Damage::Checksum;
            break;
        }
        if (!take(journal, Kind(body[0]), body.substr(1))) {
            journal.damage = Damage::Malformed;
            break;
        }
        // Moves only past a record that take accepted, so `whole` is an offset at which a cut
        // leaves a journal that reads without damage.
        at += record_overhead + std::size_t(size);
        journal.whole = at;
    }
    return journal;
}

} // namespace uvak::recovery
