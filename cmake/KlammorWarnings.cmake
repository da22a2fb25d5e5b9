# Our own code builds without a single warning, so that a new one stands out. JUCE's
# modules are interface libraries: their .cpp files are compiled inside our targets (the
# shared-code library, the VST3 wrapper, the test host's kit) with our warning flags, and
# their headers are read by every file of ours. Neither is ours to change, so:
#
#   - JUCE's module folder is a system include folder for every target of the project:
#     the compiler stays quiet about what it finds in JUCE's headers, never about our code;
#   - JUCE's own module sources (every source a JUCE interface library hands on) are
#     compiled with -w, whichever of our targets compiles them.
#
# Our own sources keep every warning. KLAMMOR_WARNINGS_AS_ERRORS (on in CI, off by default
# so that a new compiler's new warning never stops a developer's build) turns them into
# errors; JUCE's sources are unaffected, since they report none.

option (KLAMMOR_WARNINGS_AS_ERRORS "Treat warnings in the project's own sources as errors" OFF)

function (klammor_collect_directories dir out_var)
    set (dirs "${dir}")
    get_property (subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)

    foreach (sub IN LISTS subdirs)
        klammor_collect_directories ("${sub}" sub_dirs)
        list (APPEND dirs ${sub_dirs})
    endforeach()

    set (${out_var} ${dirs} PARENT_SCOPE)
endfunction()

# Deferred to the end of the top-level directory, when every target exists, JUCE's plug-in
# wrapper targets included.
function (klammor_apply_warning_policy)
    klammor_collect_directories ("${PROJECT_SOURCE_DIR}" directories)

    set (targets)

    foreach (dir IN LISTS directories)
        get_property (dir_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
        list (APPEND targets ${dir_targets})
    endforeach()

    set (juce_sources)
    set (juce_include_dirs "${JUCE_MODULES_DIR}")
    set (own_targets)

    foreach (t IN LISTS targets)
        get_target_property (type ${t} TYPE)

        if (type STREQUAL "INTERFACE_LIBRARY")
            # JUCE's module and wrapper libraries hand their sources on to whoever links
            # them, and put folders of theirs (the VST3 SDK's, for one) on the include path.
            get_target_property (sources ${t} INTERFACE_SOURCES)

            foreach (source IN LISTS sources)
                if (source MATCHES "^${JUCE_MODULES_DIR}/.*\\.(c|cc|cpp|cxx|m|mm)$")
                    list (APPEND juce_sources "${source}")
                endif()
            endforeach()

            get_target_property (include_dirs ${t} INTERFACE_INCLUDE_DIRECTORIES)

            if (include_dirs)
                # Also the folders inside generator expressions: any folder below JUCE's.
                string (REGEX MATCHALL "${JUCE_MODULES_DIR}[^;<>$]*" folders "${include_dirs}")
                list (APPEND juce_include_dirs ${folders})
            endif()
        elseif (type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            list (APPEND own_targets ${t})
        endif()
    endforeach()

    list (REMOVE_DUPLICATES juce_include_dirs)

    foreach (t IN LISTS own_targets)
        target_include_directories (${t} SYSTEM PRIVATE ${juce_include_dirs})

        if (KLAMMOR_WARNINGS_AS_ERRORS)
            target_compile_options (${t} PRIVATE -Werror)
        endif()
    endforeach()

    list (REMOVE_DUPLICATES juce_sources)

    # Source properties belong to a directory: set them wherever a target may compile them.
    if (juce_sources)
        set_property (SOURCE ${juce_sources} DIRECTORY ${directories}
                      APPEND PROPERTY COMPILE_OPTIONS -w)
    endif()
endfunction()

cmake_language (DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL klammor_apply_warning_policy)
