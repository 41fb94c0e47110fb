/*
 * Fills a buffer from getentropy piece by piece: 600 bytes take calls for 256, 256 and 88.
 */
#include "editor/backend/platform/random_source.hh"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#ifdef __APPLE__
#include <sys/random.h>
#endif

namespace uvak::platform {

bool random_bytes(void* out, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(out);
    while (size > 0) {
        // getentropy serves at most 256 bytes per call.
        std::size_t chunk = std::min<std::size_t>(size, 256);
        if (getentropy(bytes, chunk) != 0) {
            // The pointer and size have not moved yet, so the same piece is asked for again.
            if (errno == EINTR)
                continue;
            // Earlier pieces may already be written, so the buffer must not be used after false.
            return false;
        }
        bytes += chunk;
        size -= chunk;
    }
    return true;
}

} // namespace uvak::platform
