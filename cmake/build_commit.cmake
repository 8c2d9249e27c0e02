# Writes the commit the sources come from into OUTPUT (a header defining BREVAN_BUILD_COMMIT),
# only when it changed, so a build from unchanged sources compiles nothing again. Run at every
# build: `cmake -DSOURCE_DIR=... -DOUTPUT=... -P build_commit.cmake`. Sources outside a git
# checkout (an unpacked tarball) say so.
find_package(Git QUIET)
set(commit "not from a git checkout")
if(GIT_FOUND)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
    OUTPUT_VARIABLE described
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed
    ERROR_QUIET)
  if(NOT failed AND described)
    set(commit "git ${described}")
  endif()
endif()
file(CONFIGURE OUTPUT ${OUTPUT}.new CONTENT "#define BREVAN_BUILD_COMMIT \"${commit}\"\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
