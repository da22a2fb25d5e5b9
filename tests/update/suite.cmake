# A name server that never answers, for the names ending in ".stall".
add_dependencies (${target} klammor_stalled_lookups)
set (suite_environment "LD_PRELOAD=${KLAMMOR_STALLED_LOOKUPS}")

klammor_use_local_servers (${target})
