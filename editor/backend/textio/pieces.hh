// What comes in pieces inside the backend: a text while it is saved (each piece UTF-8 on its own) or the
// bytes of a file while they are written, so that the whole is never held at once.
#pragma once

#include "base/failure.hh"

#include <optional>
#include <string_view>

namespace uvak::textio {

// Whether the cached pages of the file being replaced are given back before the save: they are, unless
// the pieces are read from that very file (a save from its changes), which gives them back itself as it
// reads them.
enum class OldPages { forget, keep };

class Pieces {
public:
    virtual ~Pieces() = default;
    // The next piece, valid until the next call; nothing after the last one, or when the pieces stopped
    // coming (`failure` says why). Pieces that stop keep the save from ending: it keeps nothing it wrote.
    virtual std::optional<std::string_view> next() = 0;
    virtual base::Failure failure() const { return base::Failure::none(); }
    // The code of the save's error when the pieces stopped: "io", or "changed" for a file that is no longer
    // the one the pieces are made from.
    virtual std::string_view failure_code() const { return "io"; }
    virtual OldPages old_pages() const { return OldPages::forget; }
};

// `bytes` as a single piece.
class WholePiece final : public Pieces {
public:
    explicit WholePiece(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::string_view> next() override
    {
        if (given_)
            return std::nullopt;
        given_ = true;
        return bytes_;
    }

private:
    std::string_view bytes_;
    bool given_ = false;
};

} // namespace uvak::textio
