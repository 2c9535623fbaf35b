# Puts the default program settings beside the executable, never over an operator's copy.
# Usage: cmake -DSOURCE=<file> -DTARGET=<file> -P CopyIfMissing.cmake
# The file holds the administrator's password: readable by its owner only.
if(NOT EXISTS "${TARGET}")
  file(COPY_FILE "${SOURCE}" "${TARGET}")
  file(CHMOD "${TARGET}" PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
