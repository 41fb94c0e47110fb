/*
 * Picks the modification time, nanoseconds included, under each system's field name.
 */
#include "editor/backend/platform/file_time.hh"

namespace uvak::platform {

timespec modification_time(const struct stat& st)
{
#ifdef __APPLE__
    return st.st_mtimespec;
#else
    return st.st_mtim;
#endif
}

} // namespace uvak::platform
