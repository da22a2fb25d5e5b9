# The artwork tests paint the background with the generator itself, besides reading the
# picture that the module embeds.
target_sources (${target} PRIVATE
    "${PROJECT_SOURCE_DIR}/tools/artwork/Artwork.cpp"
    "${PROJECT_SOURCE_DIR}/tools/artwork/SprayPaint.cpp")
target_include_directories (${target} PRIVATE "${PROJECT_SOURCE_DIR}/tools")
