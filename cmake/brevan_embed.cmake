# brevan_package_program(<target>)
#
# Makes an executable target a deployable program file of ours:
#  - links the version record (Comments "Brevan_Inside_D020", file version 10.0.0.0, product
#    version 1.0.0.0, translation 0404/950) into its own section, which is how the start-up step
#    recognises the program file in a folder;
#  - after every link, appends the pass chime as block "EXT_BV_01" and the restartHub program as
#    block "EXT_BV_02" (tools/blockpack), which start-up unpacks into <temp>/ZIDI/sys/.
#
# The desktop program uses it right after defining its target:
#
#   include(${PROJECT_SOURCE_DIR}/cmake/brevan_embed.cmake)
#   add_executable(brevan-inside ...)
#   brevan_package_program(brevan-inside)
#   install(TARGETS brevan-inside)
#
# The blocks sit after the end of the ELF file, where the loader never looks. `strip` rewrites the
# file and drops them, so install without --strip (or run the function's packing again after).
include_guard(GLOBAL)

set(BREVAN_PASS_WAV ${CMAKE_BINARY_DIR}/embed/pass.wav CACHE INTERNAL "the generated pass chime")

function(brevan_package_program target)
  if(NOT TARGET brevan_pass_wav)
    add_custom_command(
      OUTPUT ${BREVAN_PASS_WAV}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/embed
      COMMAND wavgen ${BREVAN_PASS_WAV}
      DEPENDS wavgen
      COMMENT "Generating the pass chime"
      VERBATIM)
    add_custom_target(brevan_pass_wav DEPENDS ${BREVAN_PASS_WAV})
  endif()

  target_link_libraries(${target} PRIVATE brevan_version_info)
  add_dependencies(${target} brevan_pass_wav restartHub blockpack)
  # A new chime or a rebuilt restartHub relinks the program, and with it the blocks are appended
  # afresh: the program never carries an older helper than the build's.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${BREVAN_PASS_WAV}
                                                             $<TARGET_FILE:restartHub>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND blockpack $<TARGET_FILE:${target}>
            EXT_BV_01=${BREVAN_PASS_WAV}
            EXT_BV_02=$<TARGET_FILE:restartHub>
    COMMENT "Embedding the pass chime and restartHub in ${target}"
    VERBATIM)
endfunction()
