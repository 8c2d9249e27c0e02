# Cross build for 64-bit Windows with Debian's mingw-w64, in its POSIX-thread flavour (std::thread
# and std::mutex need it). The programs link the C++ runtime, libgcc and winpthread statically, so
# a built .exe runs under Wine or on Windows without any of the compiler's DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BREVAN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BREVAN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BREVAN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BREVAN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BREVAN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and the headless front end run under Wine.
find_program(BREVAN_WINE wine)
if(BREVAN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BREVAN_WINE})
endif()
