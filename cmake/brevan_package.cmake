# Debian packages: brevan-inside-cli (the headless front end, the reader query helper, the trace
# viewer and the udev rule; no Qt) and brevan-inside (the desktop program, which depends on the first).
# `make package` builds both into build/packages/.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(BREVAN_VERSION 1.0.0)

# Each package carries its own copyright file and compressed changelog, as Debian policy asks (a
# native package: the changelog is changelog.gz).
set(doc_dir ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(
  OUTPUT ${doc_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_dir}
  COMMAND sh -c "gzip -9n < '${PROJECT_SOURCE_DIR}/packaging/changelog' > '${doc_dir}/changelog.gz'"
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(brevan_package_docs ALL DEPENDS ${doc_dir}/changelog.gz)
foreach(component cli desktop)
  if(component STREQUAL "cli")
    set(package brevan-inside-cli)
  else()
    set(package brevan-inside)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${doc_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevan-inside)
set(CPACK_PACKAGE_VERSION ${BREVAN_VERSION})
set(CPACK_PACKAGE_VENDOR "Brevan Inside developers")
set(CPACK_PACKAGE_CONTACT "Brevan Inside developers <packages@brevan-inside.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${BREVAN_PACKAGE_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian ships stripped programs; the desktop program gets its embedded blocks back after.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME brevan-inside-cli)
# The postinst gives the reader query helper CAP_SYS_RAWIO with setcap (from libcap2-bin).
set(BREVAN_QUERY_HELPER_PATH ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/brevan-inside-query)
configure_file(${PROJECT_SOURCE_DIR}/packaging/cli-postinst.in ${doc_dir}/cli/postinst @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
  WORLD_EXECUTE)
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA ${doc_dir}/cli/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# libudev is loaded while running (only when devices are watched), so the shared-library scan
# cannot see it.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "libcap2-bin, libudev1")
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "identify the flash controller of memory cards in USB card readers
brevan-inside-cli finds memory cards in USB card readers and tells whether the
card, or the reader itself, is driven by a Brevan flash controller, using SCSI
commands through the kernel's SG_IO pass-through. It also sends raw command
blocks for technicians. This package has no graphical parts; it carries the
udev rule that lets the user at the seat open card readers, and the small
helper brevan-inside-query, which alone holds CAP_SYS_RAWIO to send the
reader's vendor query.")

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME brevan-inside)
# The autostart entry is configuration: the administrator's changes to it survive an upgrade.
file(WRITE ${doc_dir}/desktop/conffiles "/etc/xdg/autostart/brevan-inside.desktop\n")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_CONTROL_EXTRA ${doc_dir}/desktop/conffiles)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "brevan-inside-cli (= ${BREVAN_VERSION})")
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION
    "tray program that identifies the controller of inserted memory cards
Brevan Inside waits in the notification area for a memory card to be put into
a USB card reader, identifies the card's flash controller (or the reader's)
within seconds, and shows the verdict in a window: Brevan, not Brevan, or the
second brand QJ.")

set(CPACK_COMPONENTS_ALL cli)
if(TARGET brevan-inside)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
include(CPack)
