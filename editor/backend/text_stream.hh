// A call's text that comes in slices while its command runs: the shell puts each slice in as the page
// pushes it, and the command takes them in order on its worker thread. The push of a slice is answered
// once the command has taken it, so that only the few slices the page sends ahead are ever held.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.hh"
#include "editor/backend/textio/pieces.hh"

namespace uvak {

class TextStream : public textio::Pieces {
public:
    // Told once per slice, on whichever thread took or refused it: nothing when the command took it,
    // else the refusal's text.
    using Taken = std::function<void(std::optional<std::string> refusal)>;

    // A text of `count` slices; the command gives up when no slice came for `patience`.
    explicit TextStream(std::size_t count, std::chrono::milliseconds patience = std::chrono::seconds(60));
    ~TextStream() override;
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    std::size_t count() const { return count_; }

    // Slice `index`, which must be the next one: one out of order is refused and cuts the text. Refused
    // at once as well when the command is done with the text or it was cut.
    void put(std::size_t index, std::string slice, Taken taken);

    // The next slice, waiting for it (valid until the next call); nothing after the last one, or when the
    // text stopped coming.
    std::optional<std::string_view> next() override;
    base::Failure failure() const override;

    // The whole text, every slice joined, or nothing when it stopped coming.
    std::optional<std::string> join();

    // The page that pushes the slices is gone, or the command is done with the text: the slices waiting
    // are refused, and so are those that come later.
    void cut(const std::string& why);

private:
    const std::size_t count_;
    const std::chrono::milliseconds patience_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::pair<std::string, Taken>> waiting_;
    std::size_t put_ = 0;                // slices put in so far
    std::size_t taken_ = 0;              // slices the command took
    std::optional<std::string> failure_; // why the text stopped coming before its last slice
    std::string current_;                // the slice taken last
    std::optional<std::string> closed_;  // why slices are refused from now on
};

} // namespace uvak
