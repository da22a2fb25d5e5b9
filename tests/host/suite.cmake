# The command-line tests run the built test host program itself.
target_compile_definitions (${target} PRIVATE KLAMMOR_HOST_PROGRAM="$<TARGET_FILE:klammor-host>")
add_dependencies (${target} klammor-host)

# The factory test reads the module's entry points itself and checks the home page the
# module was built with.
target_compile_definitions (${target} PRIVATE KLAMMOR_HOME_PAGE="${KLAMMOR_HOME_PAGE}")
target_link_libraries (${target} PRIVATE ${CMAKE_DL_LIBS})

# The editor window tests install an X error handler for their windows and drive the
# module's view with the X server's test extension, as a user's mouse.
target_link_libraries (${target} PRIVATE X11 Xtst)

# The many-instances test counts the module's update requests with the update tests'
# loopback server, used as a proxy that refuses them.
klammor_use_local_servers (${target})

# The tests that drag a knob of the module's view play the display's one mouse pointer
# through the X server, so no other test may put a window under it or move it meanwhile.
# The discovered test names only exist when ctest reads the discovery results, so the
# property is set by a script that ctest includes after them.
set (pointerScript "${CMAKE_CURRENT_BINARY_DIR}/${target}_pointer.cmake")
file (WRITE "${pointerScript}"
      "foreach (test IN LISTS ${target}_TESTS)\n"
      "    if (test MATCHES \"EditorClosedDuringADrag\")\n"
      "        set_tests_properties (\"\${test}\" PROPERTIES RUN_SERIAL TRUE)\n"
      "    endif()\n"
      "endforeach()\n")
# (A deferred call reads its arguments when it runs; EVAL fixes the path now.)
cmake_language (EVAL CODE "cmake_language (DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${pointerScript}]])")

# The module's update check is sent to a proxy whose name never resolves, so that the
# module can be released and unloaded while libcurl still waits for the lookup.
add_dependencies (${target} klammor_stalled_lookups)
list (APPEND suite_properties ENVIRONMENT "LD_PRELOAD=${KLAMMOR_STALLED_LOOKUPS}")

# gcc 12's LeakSanitizer can fail at exit while it walks the thread-local storage of the
# libraries loaded at run time (the module, its libcurl and the X11 libraries that both
# copies of the framework load and unload): once one of them is gone, it reads a stale
# entry of the C library's table. The programs of this folder therefore leave that
# storage out of the leak search; everything else is still searched.
if (KLAMMOR_SANITIZE STREQUAL "address")
    list (APPEND suite_properties ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:use_tls=0")
endif()
