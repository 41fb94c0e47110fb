// The text of a file as it was read, with the changes made to it since, given piece by piece to a save:
// a large document edited a little is saved from its file and its changes, without its text travelling
// from the page.
#pragma once

#include "base/failure.hh"
#include "base/offset_utf16.hh"
#include "base/result.hh"
#include "base/unique_fd.hh"
#include "editor/backend/textio/digest.hh"
#include "editor/backend/textio/path_text.hh"
#include "editor/backend/textio/pieces.hh"
#include "editor/backend/textio/records.hh"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace uvak::textio {

// One step of a change set over a text: `length` UTF-16 code units kept, or (`replaced`) removed and
// `insert` put in their place. Positions count a line break as one unit, as the editor's text does.
struct Section {
    base::OffsetUtf16 length;
    bool replaced = false;
    std::string insert; // UTF-8, breaks as LFs

    friend bool operator==(const Section&, const Section&) = default;
};

// The editor's JSON form of a change set: a number keeps that many units, `[n]` removes n, and
// `[n, "line", ...]` replaces n with the lines joined by LFs. None when the value is not of that form.
std::optional<std::vector<Section>> parse_changes(const nlohmann::ordered_json& changes);

// The UTF-8 file open as `file`, decoded as `read_file` decodes it with the label "UTF-8" (its mark
// skipped, its breaks made LFs), with `changes` applied. The save stops (`failure`) as soon as the file
// is seen not to be the one the changes were made to: bytes that are not UTF-8, a length the changes do
// not cover, or, at its end, bytes whose digest is not `digest`. The whole file is read before the last
// piece is given, so that a save never ends on a text made from another file.
class ChangedFile final : public Pieces {
public:
    // Told the bytes of the file read so far and its size, after each read.
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

    ChangedFile(base::UniqueFd file, std::string digest, std::vector<Section> changes, Progress progress = {},
        std::size_t piece_bytes = std::size_t(4) << 20);
    ~ChangedFile() override;

    std::optional<std::string_view> next() override;
    base::Failure failure() const override { return failure_; }
    std::string_view failure_code() const override { return "changed"; }
    // The file saved over is often the one read: its pages are kept until they are read.
    OldPages old_pages() const override { return OldPages::keep; }

private:
    class ReadAhead;

    base::UniqueFd file_;
    std::string digest_;
    std::vector<Section> changes_;
    Progress progress_;
    std::size_t piece_bytes_;
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;

    // Reads the file and takes its digest on a thread of its own, a piece or two ahead, while the pieces
    // before are written.
    std::unique_ptr<ReadAhead> ahead_;
    std::string in_;     // decoded text of the last read
    std::size_t at_ = 0; // how much of it was taken
    std::string carry_;  // bytes read that wait for the next read: a cut character, a CR
    std::string out_;    // the piece given last, whose memory the next one takes
    bool first_ = true;
    bool eof_ = false;
    std::size_t section_ = 0;
    base::OffsetUtf16 left_; // of the current section, still to walk
    bool started_ = false;   // the current section's insertion was given
    bool done_ = false;
    base::Failure failure_;

    // Reads on until some text is decoded, or to the end of the file; false on a failure.
    bool fill();
    bool stop(std::string why);
};

} // namespace uvak::textio
