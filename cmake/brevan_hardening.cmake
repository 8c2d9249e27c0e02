# Hardening for every program built for Linux, the reader query helper (which may hold
# CAP_SYS_RAWIO) first among them: a strong stack protector, checked copies of the C library's
# buffer functions where optimisation lets the compiler see the sizes, position-independent
# programs, and a relocation table made read-only once the program is loaded (full RELRO: -z relro
# with -z now). tests/hardening checks the programs built.
include_guard(GLOBAL)
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

if(NOT WIN32)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  check_pie_supported(LANGUAGES C CXX)
  add_compile_options(-fstack-protector-strong)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "BREVAN_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      add_compile_options(${flag})
    endif()
  endforeach()
  # _FORTIFY_SOURCE needs optimisation (it warns without, and warnings fail CI builds); a level
  # the compiler may define by default is replaced by this one. The sanitizers check the same
  # accesses their own way and are left to it.
  if(NOT BREVAN_SANITIZE AND NOT BREVAN_TSAN AND NOT BREVAN_FUZZ)
    add_compile_options(
      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  # Binding at load makes every start pay for its relocations. Packed relative relocations
  # (DT_RELR, glibc 2.36 and later) keep that table a few hundred bytes instead of a hundred
  # kilobytes that each start reads and walks.
  include(CheckLinkerFlag)
  check_linker_flag(CXX LINKER:-z,pack-relative-relocs BREVAN_HAS_PACKED_RELOCS)
  if(BREVAN_HAS_PACKED_RELOCS)
    add_link_options(LINKER:-z,pack-relative-relocs)
  endif()
endif()
