# Compiles a source with a layer's flags; run by ctest.
#   cmake -DCOMPILE=<compiler and flags, a list> -DSOURCE=<source>
#         [-DALLOWED=<source>] [-DMISSING=<header>] -P check_upward_include.cmake
# Without MISSING: fails when SOURCE does not compile (the compiler's words
# shown). With it: ALLOWED must compile, and SOURCE must not, for want of the
# header MISSING and for no other reason.
if(DEFINED ALLOWED)
  execute_process(COMMAND ${COMPILE} ${ALLOWED} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ALLOWED} does not compile with the layer's flags:\n${out}")
  endif()
endif()

execute_process(COMMAND ${COMPILE} ${SOURCE} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT DEFINED MISSING)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${SOURCE} does not compile:\n${out}")
  endif()
  return()
endif()

if(result EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiles: the layer sees ${MISSING}")
endif()
string(REPLACE "." "\\." missing_pattern "${MISSING}")
# GCC: "convert/entry.h: No such file or directory"; clang: "'convert/entry.h' file not found".
if(NOT out MATCHES "${missing_pattern}'?:? (No such file or directory|file not found)")
  message(FATAL_ERROR "${SOURCE} fails, but not for want of ${MISSING}:\n${out}")
endif()
message(STATUS "${SOURCE} fails as it should: ${MISSING} is not found")
