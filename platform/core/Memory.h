// The heap. Every container body and every `new` of the library ends here.
#pragma once

#include <cstddef>

extern "C" {

/// Each returns a block that is aligned for any type, or null.
void* internVantrel_PAL_malloc(std::size_t size);
void* internVantrel_PAL_calloc(std::size_t count, std::size_t size);

/// After a failure the old block is still valid.
void* internVantrel_PAL_realloc(void* block, std::size_t size);

/// Accepts null.
void internVantrel_PAL_free(void* block);

/// A hint that all of a block, from whichever allocator, is about to be filled. The system may then map it in large
/// pages, which spares a block of many megabytes most of its page faults.
void Vantrel_PAL_AdviseFilling(void* block, std::size_t size);
}
