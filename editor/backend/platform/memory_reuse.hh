// Keeping freed memory in the process. Memory that comes fresh from the system is faulted in a page at
// a time, which on a virtual machine costs more than reading a document into it; a process that handles
// one whole document after another does better to reuse what it freed.
#pragma once

namespace uvak::platform {

// From now on, memory the process frees stays with it for its next allocations, up to a few hundred
// MiB, instead of going back to the system. Where the allocator offers no such setting, nothing changes.
void keep_freed_memory();

} // namespace uvak::platform
