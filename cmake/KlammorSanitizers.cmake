# KLAMMOR_SANITIZE instruments every target of the build. JUCE's modules are compiled
# inside the targets that use them, so global flags cover them as well as our own code.
#
#   address  AddressSanitizer with leak checking, plus UndefinedBehaviorSanitizer; any
#            undefined behaviour ends the program, so it fails the test that ran into it
#   thread   ThreadSanitizer
#   fuzzer   the address set plus libFuzzer's coverage instrumentation (clang only);
#            adds the fuzz targets of fuzz/
#
# Each instrumented program also gets sanitizers/SanitizerDefaults.cpp, which carries the
# runtime options and the suppression files, so ctest, test discovery, programs the
# tests start and hand runs all see the same settings.

set (KLAMMOR_SANITIZE "" CACHE STRING "Instrument the build: address, thread, fuzzer, or empty for none")
set_property (CACHE KLAMMOR_SANITIZE PROPERTY STRINGS "" address thread fuzzer)

if (KLAMMOR_SANITIZE STREQUAL "")
    return()
endif()

if (KLAMMOR_SANITIZE STREQUAL "address")
    set (klammor_sanitizers address,undefined)
elseif (KLAMMOR_SANITIZE STREQUAL "thread")
    set (klammor_sanitizers thread)
elseif (KLAMMOR_SANITIZE STREQUAL "fuzzer")
    if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message (FATAL_ERROR "KLAMMOR_SANITIZE=fuzzer needs clang (libFuzzer): configure with CC=clang CXX=clang++")
    endif()
    set (klammor_sanitizers fuzzer-no-link,address,undefined)
else()
    message (FATAL_ERROR "KLAMMOR_SANITIZE must be address, thread, fuzzer or empty, not '${KLAMMOR_SANITIZE}'")
endif()

# Frame pointers and line tables keep the reports readable at full optimisation.
add_compile_options (-fsanitize=${klammor_sanitizers} -fno-omit-frame-pointer -g1)
add_link_options (-fsanitize=${klammor_sanitizers})

if (NOT KLAMMOR_SANITIZE STREQUAL "thread")
    # Undefined behaviour must fail the run, not scroll past in the log.
    add_compile_options (-fno-sanitize-recover=undefined)
endif()

string (TOUPPER "${KLAMMOR_SANITIZE}" klammor_sanitize_upper)
add_compile_definitions (KLAMMOR_SANITIZE_${klammor_sanitize_upper}=1)

# Gives every executable made anywhere in the project the runtime defaults. Deferred to
# the end of the top-level directory, when every target exists.
function (klammor_add_sanitizer_defaults_to_programs dir)
    get_property (targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)

    foreach (t IN LISTS targets)
        get_target_property (type ${t} TYPE)

        if (type STREQUAL "EXECUTABLE")
            target_sources (${t} PRIVATE "${PROJECT_SOURCE_DIR}/sanitizers/SanitizerDefaults.cpp")
            target_compile_definitions (${t} PRIVATE
                KLAMMOR_SANITIZER_FILES="${PROJECT_SOURCE_DIR}/sanitizers")
        endif()
    endforeach()

    get_property (subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)

    foreach (sub IN LISTS subdirs)
        klammor_add_sanitizer_defaults_to_programs ("${sub}")
    endforeach()
endfunction()

cmake_language (DEFER DIRECTORY "${PROJECT_SOURCE_DIR}"
                CALL klammor_add_sanitizer_defaults_to_programs "${PROJECT_SOURCE_DIR}")
