// Replaces the global allocation functions of this test program so that allocations on
// the audio thread can be counted. The C allocation functions are replaced too, since the
// framework's own heap blocks use malloc rather than operator new; the replacements hand
// the work on to glibc's own entry points.

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Declarations of glibc's own allocator entry points; the replacements below call these rather
// than the public names, which in this program resolve to the replacements themselves.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
// Per thread and off by default, so only a thread that holds a ScopedCount adds to its own
// counter.
thread_local bool countingOnThisThread = false;
thread_local std::size_t allocationsOnThisThread = 0;

inline void noteAllocation() noexcept
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;
}

// Marked maybe_unused because in sanitizer builds none of the operators that call it are defined.
[[maybe_unused]] void* allocate (std::size_t size)
{
    noteAllocation();

    // A zero-byte request is raised to one byte so that operator new still returns a distinct
    // non-null pointer.
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

[[maybe_unused]] void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();

    // The alignment enum is cast to the plain byte count that memalign expects.
    if (auto* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

namespace AllocationCounter
{
// Resets before switching on, so allocations() counts only from this point; instances on one
// thread do not nest, since an inner one resets the count and its destructor switches counting off
// for the outer one too.
ScopedCount::ScopedCount()
{
    allocationsOnThisThread = 0;
    countingOnThisThread = true;
}

// The count stays readable after counting stops, until the next ScopedCount on this thread resets
// it.
ScopedCount::~ScopedCount()
{
    countingOnThisThread = false;
}

// Reads the calling thread's counter, so it must be called on the thread that made the instance.
std::size_t ScopedCount::allocations() const
{
    return allocationsOnThisThread;
}
} // namespace AllocationCounter

//==============================================================================
#if defined (KLAMMOR_SANITIZE_ADDRESS) || defined (KLAMMOR_SANITIZE_THREAD)

// A sanitizer owns the heap of an instrumented program, so the allocation functions are
// not replaced there; the sanitizer reports every allocation to this hook instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
// Installed during static initialisation; only the allocation hook counts, and the free hook does
// nothing.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (
    [] (const volatile void*, std::size_t) { noteAllocation(); },
    [] (const volatile void*) {});
} // namespace

#else

// Defined with C linkage so these definitions take the place of the C library's malloc family for
// the whole program.
extern "C"
{
void* malloc (std::size_t size)                 { noteAllocation(); return __libc_malloc (size); }
void* calloc (std::size_t count, std::size_t size) { noteAllocation(); return __libc_calloc (count, size); }
// Every realloc is counted, whether it grows, shrinks or starts from a null pointer.
void* realloc (void* p, std::size_t size)       { noteAllocation(); return __libc_realloc (p, size); }
// Freeing is never counted: the measurement is of allocations only.
void free (void* p)                             { __libc_free (p); }
}

void* operator new (std::size_t size)                                    { return allocate (size); }
void* operator new[] (std::size_t size)                                  { return allocate (size); }
// The nothrow forms pass a failed allocation on as a null pointer instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept    { noteAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept  { noteAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t a)                { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)              { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_memalign ((std::size_t) a, size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_memalign ((std::size_t) a, size == 0 ? 1 : size);
}

// Every delete form ignores size and alignment and hands the pointer to the C library's free,
// which also accepts blocks from memalign.
void operator delete (void* p) noexcept                                  { __libc_free (p); }
void operator delete[] (void* p) noexcept                                { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept                     { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept                   { __libc_free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept           { __libc_free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept         { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept                { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept              { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept   { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept   { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free (p); }

#endif
