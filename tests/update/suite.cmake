# A name server that never answers, for the names ending in ".stall".
add_dependencies (${target} klammor_stalled_lookups)
list (APPEND suite_properties ENVIRONMENT "LD_PRELOAD=${KLAMMOR_STALLED_LOOKUPS}")

klammor_use_local_servers (${target} TLS)
