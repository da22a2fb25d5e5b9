# These tests put real windows on the shared virtual display and move its one mouse
# pointer, which every other program on that display sees too. They therefore run one at
# a time and never beside another test. The discovered test names only exist when ctest
# reads the discovery results, so the property is set by a script that ctest includes
# after them.
set (serialScript "${CMAKE_CURRENT_BINARY_DIR}/${target}_serial.cmake")
file (WRITE "${serialScript}"
      "if (${target}_TESTS)\n"
      "    set_tests_properties (\${${target}_TESTS} PROPERTIES RUN_SERIAL TRUE)\n"
      "endif()\n")
# (A deferred call reads its arguments when it runs; EVAL fixes the path now.)
cmake_language (EVAL CODE "cmake_language (DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${serialScript}]])")
