// Runtime options of the sanitizers, compiled into every program of an instrumented build
// (see cmake/KlammorSanitizers.cmake). The runtimes ask for these before they read the
// environment, so ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS or TSAN_OPTIONS set by hand
// still win, while ctest, test discovery and the programs that tests start get the same
// settings without any environment at all.

#ifndef KLAMMOR_SANITIZER_FILES
 #error "KLAMMOR_SANITIZER_FILES must name the folder of the suppression files"
#endif

#define KLAMMOR_SANITIZER_HOOK extern "C" __attribute__ ((visibility ("default"), used))

KLAMMOR_SANITIZER_HOOK const char* __asan_default_options();
KLAMMOR_SANITIZER_HOOK const char* __lsan_default_options();
KLAMMOR_SANITIZER_HOOK const char* __ubsan_default_options();
KLAMMOR_SANITIZER_HOOK const char* __tsan_default_options();

KLAMMOR_SANITIZER_HOOK const char* __asan_default_options()
{
    // Leak checking runs at every program's exit; a leak fails the program. Some test
    // programs run with a stand-in resolver preloaded ahead of the runtime.
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:verify_asan_link_order=0";
}

KLAMMOR_SANITIZER_HOOK const char* __lsan_default_options()
{
    return "suppressions=" KLAMMOR_SANITIZER_FILES "/lsan.supp:print_suppressions=0";
}

KLAMMOR_SANITIZER_HOOK const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

KLAMMOR_SANITIZER_HOOK const char* __tsan_default_options()
{
    // A reported race makes the program exit with a failure code once it ends.
    return "suppressions=" KLAMMOR_SANITIZER_FILES "/tsan.supp:second_deadlock_stack=1:print_suppressions=0";
}
