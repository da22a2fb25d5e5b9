# The command-line tests run the built test host program itself.
target_compile_definitions (${target} PRIVATE KLAMMOR_HOST_PROGRAM="$<TARGET_FILE:klammor-host>")
add_dependencies (${target} klammor-host)
