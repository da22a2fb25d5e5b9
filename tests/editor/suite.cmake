# The editor opens MINI in a host whose program path contains "Ableton" in any letter
# case. The framework reads that path from /proc/self/exe, which resolves symbolic links,
# so the program is run a second time through hard links (copies where the file system
# has none) in folders that carry the word.
set (klammor_ableton_folders "Ableton Live 11 Suite" "ABLETON" "ableton")

foreach (folder IN LISTS klammor_ableton_folders)
    set (link_dir "${CMAKE_CURRENT_BINARY_DIR}/hosts/${folder}")
    set (link "${link_dir}/${target}")

    add_custom_command (TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${link_dir}"
        COMMAND "${CMAKE_COMMAND}" -E rm -f "${link}"
        COMMAND "${CMAKE_COMMAND}" "-DSOURCE=$<TARGET_FILE:${target}>" "-DLINK=${link}"
                -P "${CMAKE_CURRENT_LIST_DIR}/link-program.cmake"
        VERBATIM)

    add_test (NAME "editor.HostPath (${folder})"
              COMMAND "${link}" "--gtest_filter=EditorTest.HostPath*:EditorTest.OtherHosts*")
    set_tests_properties ("editor.HostPath (${folder})" PROPERTIES LABELS "editor")
endforeach()

# The browser tests put the editor on screen and install an X error handler for it.
target_link_libraries (${target} PRIVATE X11)
