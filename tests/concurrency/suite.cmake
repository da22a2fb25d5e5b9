# The test installs Xlib's error handler itself, as hosts do (see the test's set-up).
find_package (X11 REQUIRED)
target_link_libraries (${target} PRIVATE X11::X11)
