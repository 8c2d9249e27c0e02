# brevan_gui_windows_syntax_check(SOURCE...)
#
# The cross build has no Qt for Windows, so the desktop program is not built for Windows here.
# What it can show is that every source of the program's Windows selection compiles for Windows:
# each is compiled by the cross compiler in syntax-only mode (-fsyntax-only: no object file, no
# linking, nothing runs) against the host's Qt 6 headers, which are Debian's for Linux, with the
# warnings of the real build as errors. The layouts' headers come from the host's uic and the one
# moc file a source includes from the host's moc, both run here on the sources themselves. It
# catches a Linux-only call or header in a shared or Windows source and code that does not fit
# the Windows API; it says nothing about how the program behaves on Windows.
#
# One test per source, gui_windows_syntax.<file>, and one that no source includes the Linux side
# of the platform layer (label "syntax"), run by `make test-windows`.
include_guard(GLOBAL)

set(BREVAN_HOST_QT_HEADERS /usr/include/x86_64-linux-gnu/qt6 CACHE PATH
    "The host's Qt 6 headers, which the desktop program's Windows sources are checked against")
set(BREVAN_HOST_QT_TOOLS /usr/lib/qt6/libexec CACHE PATH "The host's Qt 6 uic and moc")

function(brevan_gui_windows_syntax_check)
  find_program(BREVAN_HOST_UIC uic PATHS ${BREVAN_HOST_QT_TOOLS} NO_DEFAULT_PATH)
  find_program(BREVAN_HOST_MOC moc PATHS ${BREVAN_HOST_QT_TOOLS} NO_DEFAULT_PATH)
  set(modules QtCore QtGui QtWidgets QtMultimedia QtCharts QtSvg QtNetwork)
  set(missing "")
  foreach(module ${modules})
    if(NOT IS_DIRECTORY ${BREVAN_HOST_QT_HEADERS}/${module})
      list(APPEND missing ${module})
    endif()
  endforeach()
  if(NOT BREVAN_HOST_UIC OR NOT BREVAN_HOST_MOC OR missing)
    message(WARNING "The host's Qt 6 headers (${missing}) or its uic and moc are missing: the "
                    "desktop program's Windows sources are not checked")
    return()
  endif()

  # What the sources include that is made from other files: the layouts' headers, and the moc
  # output a source includes at its end.
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/windows_syntax)
  set(outputs "")
  file(GLOB forms ${PROJECT_SOURCE_DIR}/forms/*.ui)
  foreach(form ${forms})
    get_filename_component(name ${form} NAME_WE)
    add_custom_command(OUTPUT ${generated}/ui_${name}.h
      COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
      COMMAND ${BREVAN_HOST_UIC} -o ${generated}/ui_${name}.h ${form}
      DEPENDS ${form} VERBATIM)
    list(APPEND outputs ${generated}/ui_${name}.h)
  endforeach()
  foreach(source ${ARGN})
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    file(STRINGS ${path} mocIncludes REGEX "^#include \"[^\"]+\\.moc\"")
    foreach(line ${mocIncludes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" mocFile "${line}")
      add_custom_command(OUTPUT ${generated}/${mocFile}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
        COMMAND ${BREVAN_HOST_MOC} -o ${generated}/${mocFile} ${path}
        DEPENDS ${path} VERBATIM)
      list(APPEND outputs ${generated}/${mocFile})
    endforeach()
  endforeach()
  add_custom_target(gui_windows_syntax_inputs ALL DEPENDS ${outputs})

  # The compiler's view of a source in the real build: the project's folders, the definitions the
  # Windows platform library passes on, the ones Qt's own CMake files set on Windows, the
  # libraries' headers as system headers. -Wno-attributes: Qt's declarations for Windows carry
  # import attributes that the compiler reports as ignored on classes.
  set(flags -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Wno-attributes
      -DUNICODE -D_UNICODE
      "-D$<JOIN:$<TARGET_PROPERTY:brevan_windows,INTERFACE_COMPILE_DEFINITIONS>,$<SEMICOLON>-D>"
      -I${PROJECT_SOURCE_DIR} -I${generated}
      -isystem "$<JOIN:$<TARGET_PROPERTY:CLI11::CLI11,INTERFACE_INCLUDE_DIRECTORIES>,$<SEMICOLON>-isystem$<SEMICOLON>>"
      -isystem ${BREVAN_HOST_QT_HEADERS})
  foreach(module ${modules})
    list(APPEND flags -isystem ${BREVAN_HOST_QT_HEADERS}/${module})
  endforeach()
  # What a syntax check cannot see: a call into the Linux side of the platform layer compiles,
  # as its declarations are plain C++, and would only fail to link.
  set(paths "")
  foreach(source ${ARGN})
    list(APPEND paths ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  endforeach()
  add_test(NAME gui_windows_syntax.no_linux_platform
           COMMAND sh -c "grep -Hn '#include \"platform/linux/' \"$@\"; test $? -eq 1" sh ${paths})
  set_tests_properties(gui_windows_syntax.no_linux_platform PROPERTIES LABELS syntax)
  foreach(source ${ARGN})
    string(REPLACE "/" "." testName ${source})
    add_test(NAME gui_windows_syntax.${testName}
             COMMAND ${CMAKE_CXX_COMPILER} ${flags} ${CMAKE_CURRENT_SOURCE_DIR}/${source}
             COMMAND_EXPAND_LISTS)
    set_tests_properties(gui_windows_syntax.${testName} PROPERTIES LABELS syntax TIMEOUT 120)
  endforeach()
endfunction()
