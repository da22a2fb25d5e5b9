# The test installs Xlib's error handler itself, as hosts do (see the test's set-up).
find_package (X11 REQUIRED)
target_link_libraries (${target} PRIVATE X11::X11)

# Reuses the update tests' loopback server kit for a proxy port that refuses every
# connection, so the update check this test starts never leaves the machine.
klammor_use_local_servers (${target})
