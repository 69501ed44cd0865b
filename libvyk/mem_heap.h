// How the C heap gives memory back to the operating system.
//
// The heap keeps what is freed for the allocations to come. A project's pixel stores (a few
// megabytes each) are heap blocks, so after a project of hundreds of photographs is replaced the
// process would keep the whole of it: vyk_mem_trim gives the free pages back. It reaches only the
// free space of the heaps the C library can shrink on request; on glibc each thread that allocates
// gets a heap (an arena) of its own, and the free space at the end of those stays with the process
// (up to its whole size: hundreds of megabytes for the pipeline's threads). vyk_mem_use_one_heap
// makes every thread allocate from the one heap that vyk_mem_trim empties completely; it is a
// setting of the process, made once at its start before other threads run.
//
// Both are safe from any thread; they take the heap's own locks. Where the C library has no such
// calls they do nothing and return 0.
#pragma once

// Every thread allocates from one heap from now on (threads that allocated already keep theirs).
// 1 when the C library took the setting.
int vyk_mem_use_one_heap(void);

// Gives every free page of the heap back to the system; 1 when some went. Call it after a large
// amount of memory was freed, not in a loop: what it gives back is faulted in again when next used,
// and other threads' allocations wait while it walks the free lists (milliseconds per gigabyte).
int vyk_mem_trim(void);
