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
target_sources (${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/update/LocalHttpServer.cpp")
