#include "editor/backend/textio/changed.hh"

#include "base/offset_utf16.hh"
#include "base/utf8.hh"
#include "editor/backend/platform/page_cache.hh"
#include "editor/backend/textio/line_breaks.hh"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace uvak::textio {

namespace {

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";
// Text counted at once before a section's end is looked for character by character: small enough that
// many changes close together stay cheap.
constexpr std::size_t block_bytes = 4096;

bool continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

} // namespace

std::optional<std::vector<Section>> parse_changes(const nlohmann::ordered_json& changes)
{
    if (!changes.is_array())
        return std::nullopt;
    std::vector<Section> sections;
    sections.reserve(changes.size());
    for (const nlohmann::ordered_json& part : changes) {
        Section section;
        if (part.is_number_unsigned()) {
            section.length = {part.get<std::uint64_t>()};
        } else if (part.is_array() && !part.empty() && part[0].is_number_unsigned()) {
            section.length = {part[0].get<std::uint64_t>()};
            section.replaced = true;
            for (std::size_t i = 1; i < part.size(); ++i) {
                if (!part[i].is_string())
                    return std::nullopt;
                if (i > 1)
                    section.insert.push_back('\n');
                section.insert.append(part[i].get_ref<const std::string&>());
            }
        } else {
            return std::nullopt;
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

// One piece read: its bytes, or the error number that stopped the reading; no bytes and no error at the
// end of the file.
struct Piece {
    std::string bytes;
    int error = 0;
};

class ChangedFile::ReadAhead {
public:
    ReadAhead(int fd, std::size_t piece) : fd_(fd), piece_bytes_(piece), thread_([this] { run(); }) {}

    ~ReadAhead()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // The next piece, waiting for it; after the last one, the digest of all the bytes read is final.
    Piece take()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !ready_.empty(); });
        Piece piece = std::move(ready_.front());
        ready_.pop_front();
        changed_.notify_all();
        return piece;
    }

    // A piece's memory, for the thread to read into again.
    void give_back(std::string bytes)
    {
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(bytes));
    }

    std::string digest()
    {
        std::lock_guard lock(mutex_);
        return digest_.hex();
    }

private:
    void run()
    {
        std::uint64_t offset = 0;
        for (;;) {
            std::string bytes;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || ready_.size() < 2; });
                if (stopping_)
                    return;
                if (!spare_.empty()) {
                    bytes = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            bytes.resize(piece_bytes_);
            ssize_t got;
            do
                got = ::read(fd_, bytes.data(), piece_bytes_);
            while (got < 0 && errno == EINTR);
            Piece piece;
            piece.error = got < 0 ? errno : 0;
            bytes.resize(got < 0 ? 0 : std::size_t(got));
            // Read once: the memory caching these bytes goes to the new content the save writes.
            if (got > 0)
                platform::forget_cached(fd_, (long long)offset, (long long)got);
            offset += bytes.size();
            const bool last = got <= 0;
            // Only this thread touches the digest until it gives the last piece.
            digest_.add(bytes);
            {
                std::lock_guard lock(mutex_);
                piece.bytes = std::move(bytes);
                ready_.push_back(std::move(piece));
            }
            changed_.notify_all();
            if (last)
                return;
        }
    }

    int fd_;
    std::size_t piece_bytes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> ready_;
    std::vector<std::string> spare_;
    Digest digest_;
    bool stopping_ = false;
    std::thread thread_; // last: it starts once the rest is ready
};

ChangedFile::~ChangedFile() = default;

ChangedFile::ChangedFile(
    base::UniqueFd file, std::string digest, std::vector<Section> changes, Progress progress, std::size_t piece_bytes)
    : file_(std::move(file)),
      digest_(std::move(digest)),
      changes_(std::move(changes)),
      progress_(std::move(progress)),
      piece_bytes_(piece_bytes)
{
    if (!changes_.empty())
        left_ = changes_.front().length;
    struct stat st;
    if (::fstat(file_.get(), &st) == 0 && st.st_size > 0)
        size_ = std::uint64_t(st.st_size);
}

bool ChangedFile::stop(std::string why)
{
    failure_ = base::Failure(std::move(why));
    return false;
}

bool ChangedFile::fill()
{
    // The last read's buffer is filled again: a fresh one per read costs the system a page fault for
    // every page of it, as much as the read itself.
    std::string raw = std::move(in_);
    in_.clear();
    at_ = 0;
    while (in_.empty() && !eof_) {
        raw.assign(carry_);
        carry_.clear();
        if (!ahead_)
            ahead_ = std::make_unique<ReadAhead>(file_.get(), piece_bytes_);
        Piece piece = ahead_->take();
        if (piece.error != 0)
            return stop(std::string("lecture du fichier d'origine : ") + std::strerror(piece.error));
        const std::size_t got = piece.bytes.size();
        // Nothing waits from the piece before (a piece mostly ends between characters): the piece is
        // taken as it is, without a copy.
        if (raw.empty())
            raw.swap(piece.bytes);
        else
            raw.append(piece.bytes);
        ahead_->give_back(std::move(piece.bytes));
        read_ += std::uint64_t(got);
        eof_ = got == 0;
        if (progress_ && got > 0)
            progress_(read_, std::max(read_, size_));
        if (first_ && (raw.size() >= utf8_bom.size() || eof_)) {
            first_ = false;
            if (std::string_view(raw).starts_with(utf8_bom))
                raw.erase(0, utf8_bom.size());
        } else if (first_) {
            carry_ = std::move(raw);
            continue;
        }
        // Cut before the last character, which may not be whole yet, and before a CR whose LF may follow.
        std::size_t cut = raw.size();
        if (!eof_) {
            while (cut > 0 && continuation(static_cast<unsigned char>(raw[cut - 1])))
                --cut;
            if (const auto lead = cut > 0 ? static_cast<unsigned char>(raw[cut - 1]) : 0; lead >= 0xC0) {
                const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
                cut = raw.size() - (cut - 1) == length ? raw.size() : cut - 1;
            }
            if (cut > 0 && raw[cut - 1] == '\r')
                --cut;
            carry_.assign(raw, cut, std::string::npos);
            raw.resize(cut);
        }
        if (!base::is_valid_utf8(raw))
            return stop("le fichier d'origine n'est plus celui du texte ouvert");
        in_ = normalize_eol(std::move(raw));
    }
    return true;
}

std::optional<std::string_view> ChangedFile::next()
{
    if (done_ || failure_)
        return std::nullopt;
    std::string& out = out_;
    out.clear();
    while (out.size() < piece_bytes_) {
        if (section_ == changes_.size()) {
            // Every change walked: the file must end here, and be the file the changes were made to.
            if (at_ == in_.size() && !fill())
                return std::nullopt;
            if (at_ < in_.size() || !eof_ || !carry_.empty()) {
                stop("le fichier d'origine est plus long que le texte ouvert");
                return std::nullopt;
            }
            if (ahead_->digest() != digest_) {
                stop("le fichier d'origine a changé depuis qu'il a été lu");
                return std::nullopt;
            }
            done_ = true;
            break;
        }
        const Section& section = changes_[section_];
        if (!started_) {
            started_ = true;
            out.append(section.insert);
        }
        if (left_ == base::OffsetUtf16{}) {
            if (++section_ < changes_.size())
                left_ = changes_[section_].length;
            started_ = false;
            continue;
        }
        if (at_ == in_.size()) {
            if (!fill())
                return std::nullopt;
            if (in_.empty()) {
                stop("le fichier d'origine est plus court que le texte ouvert");
                return std::nullopt;
            }
            continue;
        }
        // Blocks of whole characters are counted at once; only the block where the section ends is walked
        // character by character.
        std::size_t end = at_;
        while (left_ > base::OffsetUtf16{} && end < in_.size()) {
            std::size_t block = std::min(end + block_bytes, in_.size());
            while (block < in_.size() && continuation(static_cast<unsigned char>(in_[block])))
                ++block;
            if (const base::OffsetUtf16 counted = base::utf16_length(std::string_view(in_).substr(end, block - end));
                counted <= left_) {
                left_ -= counted;
                end = block;
                continue;
            }
            while (left_ > base::OffsetUtf16{}) {
                const base::OffsetUtf16 width = base::utf16_width(static_cast<unsigned char>(in_[end]));
                if (width > left_) {
                    stop("une modification coupe un caractère du fichier d'origine");
                    return std::nullopt;
                }
                left_ -= width;
                ++end;
                while (end < in_.size() && continuation(static_cast<unsigned char>(in_[end])))
                    ++end;
            }
        }
        // A read kept whole is given as it is, without a copy; the memory of the piece before takes the next read.
        if (!section.replaced && out.empty() && at_ == 0 && end == in_.size()) {
            out.swap(in_);
            in_.clear();
            at_ = 0;
            break;
        }
        if (!section.replaced)
            out.append(in_, at_, end - at_);
        at_ = end;
    }
    if (out.empty() && done_)
        return std::nullopt;
    return std::string_view(out);
}

} // namespace uvak::textio
