# Hard-links SOURCE as LINK, copying when the file system cannot link.
file (CREATE_LINK "${SOURCE}" "${LINK}" COPY_ON_ERROR)
