// The recovery store: a journal per unsaved document in "recovery/" of the per-user directory, so
// that a crash, a kill or a power cut loses at most the last second of typing. Each process owns its
// entries through a lock held on "{token}.owner" for as long as it runs: the kernel drops the lock when
// the process ends however it ends, so entries whose owner can be locked belong to nobody alive. A
// second editor running at the same time never sees another live editor's entries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hh"
#include "base/unique_fd.hh"
#include "editor/backend/recovery_journal.hh"

namespace uvak::recovery {

struct StoreError {
    std::string code; // "full" when the disk is full, "io" otherwise, "invalid" for a bad key or id
    std::string message;
};

// A journal left by a process that no longer runs.
struct Listed {
    std::string id;
    Json meta;              // the document's latest record, or null
    std::uint64_t time = 0; // of the latest change
    std::uint64_t size = 0; // the document's length in the editor's units when known, else the journal's bytes
    Damage damage = Damage::None;
};

struct Taken {
    Journal journal;
    // The journal now belongs to this process under the new key, and further changes append to it.
    bool continued = false;
    std::uint64_t bytes = 0;
};

// A document's key in this process (the window's label and the document's number): letters, digits,
// "-" and "_", at most 64 characters.
bool valid_key(std::string_view key);

class Store {
public:
    explicit Store(std::filesystem::path dir) : dir_(std::move(dir)) {}
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // Starts the document's journal again from a base: its whole text, or (`file` set) the file as it
    // was opened. Answers the journal's size.
    base::Result<std::uint64_t, StoreError> start(
        std::string_view key, const Json& meta, std::optional<std::string_view> text, const Json& file);

    // Appends a new document record and/or a batch of change sets, synchronised before it answers.
    // `length` is the document's length after the batch. Answers the journal's size.
    base::Result<std::uint64_t, StoreError> append(
        std::string_view key, const Json& meta, const Json& changes, std::optional<std::uint64_t> length);

    void remove(std::string_view key);

    // Removes this process's entries of the documents of window `label` (keys "{label}-..."): the page
    // closes its window itself only once every document in it was saved or given up.
    void remove_window(std::string_view label);

    // Entries left by processes that no longer run (which this process then holds), and those it took
    // over earlier and has not restored or discarded.
    std::vector<Listed> list();

    // Reads an entry of list() and makes it this process's entry `key`.
    base::Result<Taken, StoreError> take(std::string_view id, std::string_view key);

    void discard(std::string_view id);

    // This process's token, made on first use; empty when no owner record could be made.
    std::string token();

private:
    std::optional<StoreError> claim();
    std::filesystem::path own_path(std::string_view key) const;
    std::optional<std::filesystem::path> adopted_path(std::string_view id) const;

    const std::filesystem::path dir_;
    std::mutex mutex_;
    std::string token_;
    base::UniqueFd own_lock_;
    std::set<std::string> adopted_; // tokens of ended processes whose lock this process holds
    std::vector<base::UniqueFd> adopted_locks_;
};

} // namespace uvak::recovery
