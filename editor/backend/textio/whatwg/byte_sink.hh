// Output of the codecs: bytes gathered in a small local buffer and appended to a string in
// blocks, so that the hot loops write through a pointer instead of growing the string byte by byte.
#pragma once

#include "base/utf8.hh"

#include <cstddef>
#include <cstring>
#include <string>

namespace uvak::whatwg {

class ByteSink {
public:
    explicit ByteSink(std::string& out) : out_(out) {}
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;
    ~ByteSink() { flush(); }

    // Makes room for `n` more bytes (n <= 64) for the unchecked put().
    void room(std::size_t n)
    {
        if (static_cast<std::size_t>(end_ - pos_) < n)
            flush();
    }
    void put(unsigned char byte) { *pos_++ = static_cast<char>(byte); }
    void put2(unsigned char a, unsigned char b)
    {
        room(2);
        put(a);
        put(b);
    }

    void bytes(const char* data, std::size_t n)
    {
        if (static_cast<std::size_t>(end_ - pos_) < n) {
            flush();
            if (n > sizeof buffer_ / 2) {
                out_.append(data, n);
                return;
            }
        }
        std::memcpy(pos_, data, n);
        pos_ += n;
    }

    // A Unicode scalar value as UTF-8.
    void code_point(char32_t cp)
    {
        room(4);
        pos_ += base::encode_utf8(cp, pos_);
    }

    void replacement() { code_point(0xFFFD); }

    void flush()
    {
        out_.append(buffer_, static_cast<std::size_t>(pos_ - buffer_));
        pos_ = buffer_;
    }

private:
    std::string& out_;
    char buffer_[16384];
    char* pos_ = buffer_;
    char* end_ = buffer_ + sizeof buffer_;
};

} // namespace uvak::whatwg
