/*
 * Hands slices from the thread that puts them in to the one that takes them, through a queue
 * guarded by a mutex. The reason for closing and the reason for failing are kept apart, so a
 * stream can refuse further slices although its text arrived whole. The Taken callbacks run with
 * the mutex released, so one may call back into the stream.
 */
#include "editor/backend/text_stream.hh"

#include <utility>
#include <vector>

#include "base/utf8.hh"

namespace uvak {

TextStream::TextStream(std::size_t count, std::chrono::milliseconds patience) : count_(count), patience_(patience) {}

TextStream::~TextStream()
{
    cut("the command that took this text has ended");
}

void TextStream::put(std::size_t index, std::string slice, Taken taken)
{
    std::optional<std::string> refusal;
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            refusal = *closed_;
        else if (index != put_ || index >= count_)
            refusal = "slice " + std::to_string(index) + " pushed out of order";
        else {
            ++put_;
            waiting_.emplace_back(std::move(slice), std::move(taken));
        }
    }
    // The callback is now in the queue, and next() or cut() will answer it.
    if (!refusal) {
        arrived_.notify_all();
        return;
    }
    // A slice out of order means the text can no longer come whole: the command stops too.
    if (refusal->starts_with("slice "))
        cut(*refusal);
    taken(std::move(refusal));
}

std::optional<std::string_view> TextStream::next()
{
    std::pair<std::string, Taken> slice;
    {
        std::unique_lock lock(mutex_);
        if (failure_ || taken_ == count_)
            return std::nullopt;
        // The patience starts anew with each call, so it limits the wait for one slice, not for
        // the whole text.
        if (!arrived_.wait_for(lock, patience_, [&] { return failure_ || !waiting_.empty(); })) {
            // cut() locks the same mutex, which is not recursive.
            lock.unlock();
            cut("the text's slices stopped coming");
            return std::nullopt;
        }
        if (failure_)
            return std::nullopt;
        slice = std::move(waiting_.front());
        waiting_.pop_front();
        ++taken_;
    }
    // A slice came as bytes that no JSON parser checked.
    if (base::valid_utf8_prefix(slice.first) != slice.first.size()) {
        slice.second("the text is not valid UTF-8");
        cut("the text is not valid UTF-8");
        return std::nullopt;
    }
    slice.second(std::nullopt);
    current_ = std::move(slice.first);
    return std::string_view(current_);
}

base::Failure TextStream::failure() const
{
    std::lock_guard lock(mutex_);
    return failure_ ? base::Failure(*failure_) : base::Failure::none();
}

std::optional<std::string> TextStream::join()
{
    std::string text;
    while (auto slice = next())
        text += *slice;
    if (failure())
        return std::nullopt;
    return text;
}

// The first reason given is the one kept. Swapping the queue out under the lock means a waiting
// slice is answered either here or by next(), never by both.
void TextStream::cut(const std::string& why)
{
    std::deque<std::pair<std::string, Taken>> refused;
    {
        std::lock_guard lock(mutex_);
        if (!closed_)
            closed_ = why;
        // A text the command already has whole stays whole.
        if (!failure_ && taken_ < count_)
            failure_ = why;
        refused.swap(waiting_);
    }
    arrived_.notify_all();
    for (auto& [slice, taken] : refused)
        taken(why);
}

} // namespace uvak
