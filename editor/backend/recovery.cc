/*
 * Keeps recovery copies of unsaved documents as journals in one folder, each named after the token
 * of the store that writes it and the document's key. A store first claims a token by creating an
 * owner record and holding a lock on it; a free lock therefore marks journals whose writer has
 * ended. Writing starts a journal whole and then appends records to it, while listing adopts
 * ownerless journals, and only adopted ones can be taken or discarded. Taking one renames it under
 * this store's own token, so that appending goes on in the same file. Public methods hold the
 * mutex for their work on shared state; the private helpers rely on their caller holding it.
 */
#include "editor/backend/recovery.hh"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fd_io.hh"
#include "base/full_sync.hh"
#include "editor/backend/platform/random_source.hh"
#include "editor/backend/textio/atomic_write.hh"
#include "editor/backend/textio/read.hh"
#include "editor/backend/textio/sys_error.hh"

namespace uvak::recovery {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view owner_suffix = ".owner";
constexpr std::string_view journal_suffix = ".journal";

std::uint64_t now_ms()
{
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

StoreError failure(int number)
{
    // A spent quota counts as a full disk; other numbers become "io" with the system's text.
    if (number == ENOSPC || number == EDQUOT)
        return {"full", "Le disque est plein : la copie de récupération n'est plus tenue à jour."};
    return {"io", "Copie de récupération impossible : " + textio::SysError::from_errno(number).text()};
}

StoreError failure(const textio::SysError& error)
{
    // An error with a number goes through the other overload, so that a full disk is still told
    // apart; one without has only its text.
    if (error.number != 0)
        return failure(error.number);
    return {"io", "Copie de récupération impossible : " + error.text()};
}

bool valid_token(std::string_view token)
{
    // Sixteen characters are the two lowercase hex digits claim() writes for each of its 8 random
    // bytes.
    if (token.size() != 16)
        return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// "{token}.{key}.journal" split into its token and key; nothing for any other name.
std::optional<std::pair<std::string, std::string>> journal_name(std::string_view name)
{
    if (!name.ends_with(journal_suffix))
        return std::nullopt;
    name.remove_suffix(journal_suffix.size());
    // Neither a token nor a valid key holds a dot, so the first one is the separator:
    // "0123456789abcdef.main-1.journal" gives "0123456789abcdef" and "main-1".
    const auto dot = name.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string token(name.substr(0, dot)), key(name.substr(dot + 1));
    if (!valid_token(token) || !valid_key(key))
        return std::nullopt;
    return std::pair{std::move(token), std::move(key)};
}

// A created, renamed or deleted name survives a power cut only once the folder itself is flushed.
// Failure is ignored: the callers' work is already done.
void sync_dir(const fs::path& dir)
{
    base::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        base::full_sync(fd.get());
}

// Creates the folder readable by its owner only.
std::optional<StoreError> make_dir(const fs::path& dir)
{
    std::error_code error;
    // An error here is not looked at, because mkdir below then fails and reports it.
    fs::create_directories(dir.parent_path(), error);
    // An existing folder may have a wider mode, and the umask can narrow a new one, so chmod sets
    // the mode in both cases.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return failure(errno);
    ::chmod(dir.c_str(), 0700);
    return std::nullopt;
}

// Opens (creating it when asked) and locks an owner record without waiting: an invalid descriptor
// when another live process holds it.
base::UniqueFd lock_owner(const fs::path& file, bool create)
{
    base::UniqueFd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600));
    // Closing the descriptor is also what releases such a lock, so whoever receives it must keep
    // it open to stay the owner.
    if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        fd.reset();
    return fd;
}

std::optional<std::string> read_whole(const fs::path& file)
{
    base::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    auto read = base::read_all(fd.get(), std::size_t(st.st_size));
    if (read.error != 0)
        return std::nullopt;
    return std::move(read.bytes);
}

Json stamped(const Json& meta, std::uint64_t time)
{
    // Works on a copy; metadata that is not an object becomes an empty one, and a "time" already
    // there is overwritten.
    Json out = meta.is_object() ? meta : Json::object();
    out["time"] = time;
    return out;
}

} // namespace

// Keys become part of a file name: without "/" or "." they can neither lead out of the folder nor
// blur the split between token and key.
bool valid_key(std::string_view key)
{
    if (key.empty() || key.size() > 64)
        return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
            return false;
    return true;
}

std::string Store::token()
{
    std::lock_guard lock(mutex_);
    // A failed claim is not reported here. It leaves own_lock_ unset, so the next start, append or
    // take tries again.
    claim();
    return token_;
}

std::optional<StoreError> Store::claim()
{
    if (own_lock_)
        return std::nullopt;
    if (auto failed = make_dir(dir_))
        return failed;
    // Only a token already in use leads to another attempt; other errors end the claim at once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::uint8_t bytes[8];
        if (!platform::random_bytes(bytes, sizeof bytes))
            return failure(errno ? errno : EIO);
        std::string token;
        for (auto b : bytes) {
            constexpr char digits[] = "0123456789abcdef";
            // High half first: 0x3f gives "3" then "f".
            token.push_back(digits[b >> 4]);
            token.push_back(digits[b & 15]);
        }
        const fs::path file = dir_ / (token + std::string(owner_suffix));
        // O_EXCL makes the creation itself the reservation, so two processes drawing the same
        // token cannot both get it. O_CLOEXEC matters for the lock: a started program that
        // inherited the descriptor would keep it held after this process ended.
        base::UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) {
            if (errno == EEXIST)
                continue;
            return failure(errno);
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            return failure(errno);
        // The process id is for people looking at the folder; the lock is what tells a live owner.
        base::write_all(fd.get(), std::to_string(::getpid()) + "\n");
        base::full_sync(fd.get());
        sync_dir(dir_);
        token_ = std::move(token);
        // Set last, since own_lock_ is the mark of a completed claim. It must stay open: once
        // closed, another process's list() could adopt our journals.
        own_lock_ = std::move(fd);
        return std::nullopt;
    }
    return failure(EEXIST);
}

fs::path Store::own_path(std::string_view key) const
{
    // Needs token_, so callers claim first or, like remove(), check own_lock_.
    return dir_ / (token_ + "." + std::string(key) + std::string(journal_suffix));
}

std::optional<fs::path> Store::adopted_path(std::string_view id) const
{
    // Ids have the "token.key" form that list() hands out. Parsing one as a journal name rejects
    // path characters before a path is built, and the adopted_ test keeps a live process's
    // journals out of reach.
    auto parts = journal_name(std::string(id) + std::string(journal_suffix));
    if (!parts || !adopted_.contains(parts->first))
        return std::nullopt;
    return dir_ / (std::string(id) + std::string(journal_suffix));
}

base::Result<std::uint64_t, StoreError> Store::start(
    std::string_view key, const Json& meta, std::optional<std::string_view> text, const Json& file)
{
    if (!valid_key(key))
        return StoreError{"invalid", "clé de document invalide"};
    std::lock_guard lock(mutex_);
    if (auto failed = claim())
        return *failed;
    const auto time = now_ms();
    std::string bytes = journal_header();
    bytes += journal_record(Kind::Meta, stamped(meta, time).dump());
    // Either the journal carries the full text, or it only names the file whose content the later
    // changes build on, which take() must then find unchanged.
    if (text)
        bytes += journal_record(Kind::Text, *text);
    else
        bytes += journal_record(Kind::File, stamped(file, time).dump());
    if (auto failed = textio::write_atomic(own_path(key).string(), bytes, 0600))
        return failure(*failed);
    return std::uint64_t(bytes.size());
}

base::Result<std::uint64_t, StoreError> Store::append(
    std::string_view key, const Json& meta, const Json& changes, std::optional<std::uint64_t> length)
{
    if (!valid_key(key))
        return StoreError{"invalid", "clé de document invalide"};
    std::lock_guard lock(mutex_);
    if (auto failed = claim())
        return *failed;
    const fs::path path = own_path(key);
    // Without O_CREAT, because changes are useless without the base that start() writes; a journal
    // that does not exist is answered as "missing".
    base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) {
        if (errno == ENOENT)
            return StoreError{"missing", "aucune copie de récupération pour ce document"};
        return failure(errno);
    }
    // The size before writing is both the point to cut back to on failure and the start of the
    // returned total.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return failure(errno);
    const auto time = now_ms();
    std::string bytes;
    if (!meta.is_null())
        bytes += journal_record(Kind::Meta, stamped(meta, time).dump());
    if (!changes.is_null()) {
        Json batch = Json::object();
        batch["time"] = time;
        if (length)
            batch["length"] = *length;
        batch["changes"] = changes;
        bytes += journal_record(Kind::Changes, batch.dump());
    }
    int number = base::write_all(fd.get(), bytes);
    if (number == base::wrote_nothing)
        number = EIO;
    // Success is answered only after the flush. If either step fails, the journal returns to its
    // old length: with 1000 bytes before and 40 of 100 new ones written, it is cut back to 1000.
    if (number == 0)
        number = base::full_sync(fd.get());
    if (number != 0) {
        // A record cut short would hide every record appended after it.
        if (::ftruncate(fd.get(), st.st_size) == 0)
            base::full_sync(fd.get());
        return failure(number);
    }
    return std::uint64_t(st.st_size) + bytes.size();
}

void Store::remove(std::string_view key)
{
    if (!valid_key(key))
        return;
    std::lock_guard lock(mutex_);
    if (!own_lock_)
        return;
    if (::unlink(own_path(key).c_str()) == 0)
        sync_dir(dir_);
}

void Store::remove_window(std::string_view label)
{
    std::lock_guard lock(mutex_);
    if (!own_lock_)
        return;
    std::error_code error;
    bool removed = false;
    for (const auto& item : fs::directory_iterator(dir_, error)) {
        auto parts = journal_name(item.path().filename().string());
        // The dash keeps label "w1" from matching "w10-3". The unlink stands before "|| removed"
        // so that it still runs after a first success.
        if (parts && parts->first == token_ && parts->second.starts_with(std::string(label) + "-"))
            removed = ::unlink(item.path().c_str()) == 0 || removed;
    }
    if (removed)
        sync_dir(dir_);
}

std::vector<Listed> Store::list()
{
    std::lock_guard lock(mutex_);
    std::error_code error;
    if (!fs::is_directory(dir_, error))
        return {};
    // The folder is read to the end before owner records are created or deleted in it, and the set
    // makes each token's lock tried once.
    std::set<std::string> tokens, with_journals;
    std::vector<std::pair<std::string, std::string>> journals;
    for (const auto& item : fs::directory_iterator(dir_, error)) {
        const std::string name = item.path().filename().string();
        if (name.ends_with(owner_suffix)) {
            std::string token = name.substr(0, name.size() - owner_suffix.size());
            if (valid_token(token))
                tokens.insert(std::move(token));
        } else if (auto parts = journal_name(name)) {
            tokens.insert(parts->first);
            with_journals.insert(parts->first);
            journals.push_back(std::move(*parts));
        }
    }
    for (const auto& token : tokens) {
        // These locks are already held here, and flock would refuse a second descriptor even
        // within this process.
        if (token == token_ || adopted_.contains(token))
            continue;
        const fs::path owner = dir_ / (token + std::string(owner_suffix));
        // A journal whose owner record is gone has no owner: the record is made again to hold it.
        auto fd = lock_owner(owner, with_journals.contains(token));
        if (!fd)
            continue;
        // Its owner has ended and left nothing to recover, so the record is only a leftover.
        if (!with_journals.contains(token)) {
            ::unlink(owner.c_str());
            continue;
        }
        // The lock is kept with the token, so that no other process offers the same journals.
        adopted_.insert(token);
        adopted_locks_.push_back(std::move(fd));
    }
    std::vector<Listed> listed;
    // Includes journals of tokens adopted by earlier calls, but not our own. One that cannot be
    // read is left out, not deleted.
    for (const auto& [token, key] : journals) {
        if (!adopted_.contains(token))
            continue;
        const fs::path file = dir_ / (token + "." + key + std::string(journal_suffix));
        auto bytes = read_whole(file);
        if (!bytes)
            continue;
        Journal journal = read_journal(*bytes);
        Listed entry{token + "." + key, journal.meta ? *journal.meta : Json(nullptr), journal.time, 0, journal.damage};
        if (journal.length)
            entry.size = *journal.length;
        else if (journal.meta && (*journal.meta)["length"].is_number_unsigned())
            entry.size = (*journal.meta)["length"].get<std::uint64_t>();
        else
            entry.size = bytes->size();
        // A journal without a time takes the file's, turned from seconds into the milliseconds of
        // now_ms(): 1700000000 becomes 1700000000000.
        if (entry.time == 0) {
            struct stat st {};
            if (::stat(file.c_str(), &st) == 0)
                entry.time = std::uint64_t(st.st_mtime) * 1000;
        }
        listed.push_back(std::move(entry));
    }
    return listed;
}

base::Result<Taken, StoreError> Store::take(std::string_view id, std::string_view key)
{
    if (!valid_key(key))
        return StoreError{"invalid", "clé de document invalide"};
    std::lock_guard lock(mutex_);
    auto path = adopted_path(id);
    if (!path)
        return StoreError{"invalid", "copie de récupération inconnue"};
    auto bytes = read_whole(*path);
    if (!bytes)
        return failure(errno ? errno : EIO);
    Taken taken;
    taken.journal = read_journal(*bytes);
    // Frees the raw bytes before a document may be read below, so the journal must not point into
    // them.
    bytes.reset();
    auto& journal = taken.journal;
    if (!journal.base)
        return StoreError{
            "damaged", "La copie de récupération est illisible (" + std::string(damage_name(journal.damage)) + ")."};
    if (journal.base == Kind::File) {
        const std::string file = journal.file.value("path", "");
        const auto encoding = journal.file.value("encoding", "UTF-8");
        auto opened = textio::read_file(textio::FilePath::from_text(file), encoding, true);
        const auto& stat = journal.file["stat"];
        // Size and modification time must both match, since the changes apply only to the content
        // they were made on. A field absent from the record counts as 0.
        const bool same = opened && stat.is_object() &&
            stat.value("mtime", std::uint64_t(0)) == opened.value().stat.mtime &&
            stat.value("size", std::uint64_t(0)) == opened.value().stat.size;
        if (!same)
            return StoreError{"changed",
                "Le fichier « " + file +
                    " » a changé depuis ou n'existe plus : ses modifications non enregistrées ne "
                    "peuvent pas être reconstituées."};
        journal.text = std::move(opened.value().text);
    }
    // Claimed only now: the refusals above leave the journal untouched under its old id.
    if (auto failed = claim())
        return *failed;
    const fs::path own = own_path(key);
    taken.continued = true;
    {
        // Later records go after the last whole one, where a reader will find them.
        base::UniqueFd fd(::open(path->c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
        // With 1000 bytes of which 940 form whole records, the file is cut to 940 and the next
        // append lands there. Failure only clears `continued`, because the content is already in
        // memory.
        if (!fd || ::ftruncate(fd.get(), off_t(journal.whole)) != 0 || base::full_sync(fd.get()) != 0)
            taken.continued = false;
        taken.bytes = journal.whole;
    }
    // Replaces any journal we already have under this key. From here on append() and remove()
    // reach it by key, and the old id no longer finds a file.
    if (::rename(path->c_str(), own.c_str()) != 0)
        return failure(errno);
    sync_dir(dir_);
    return taken;
}

// An unknown id is ignored. The owner record stays; a later list() by another store removes it
// once the lock is free and no journals are left.
void Store::discard(std::string_view id)
{
    std::lock_guard lock(mutex_);
    if (auto path = adopted_path(id); path && ::unlink(path->c_str()) == 0)
        sync_dir(dir_);
}

} // namespace uvak::recovery
