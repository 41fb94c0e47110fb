// Arbitrary input bytes read as a stream of frames, as the request loop reads them.

#include <sys/mman.h>
#include <unistd.h>

#include "engine/protocol.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace uvak::engine;
    int fd = memfd_create("frames", 0);
    if (fd < 0)
        return 0;
    std::size_t written = 0;
    while (written < size) {
        ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += std::size_t(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    FdReader reader(fd);
    for (;;) {
        auto result = read_frame(reader);
        auto* frame = std::get_if<Frame>(&result);
        if (!frame)
            break;
        // What the loop does with a request: copy its id and write a reply.
        Json id = frame->value.is_object() && frame->value.contains("id") ? frame->value["id"] : Json();
        (void)to_json_text(Json{{"id", id}, {"ok", false}});
    }
    ::close(fd);
    return 0;
}
