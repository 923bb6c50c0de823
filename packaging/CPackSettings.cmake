# The Debian package: `cpack -G DEB` in a build directory (scripts/package
# makes one from a clean release build and checks what is in it).
set(CPACK_PACKAGE_NAME quillmark)
set(CPACK_PACKAGE_VENDOR "Quillmark")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "design-for-fabrication setup and run control for PCB layout hosts")
# Lines as they appear in the control file's extended description.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Quillmark is the design-for-fabrication (DFF) setup and run-control component"
       "of a PCB layout host: the designer picks the analyses, the conductive layers"
       "and the hazard limits, edits per-layer and per-side rule thresholds, keeps"
       "them as named schemes (.dfm files) and runs the external check engine."
       "This package holds the shared library libQuillmarkDialog.so with its public"
       "header, the toolkit library libHVXToolKit.so with the headers a host needs"
       "to install a backend, a CMake package config and a pkg-config file"
       "(quillmark-dialog), the programs, and a demo installation tree under"
       "share/quillmark/demo.")
# A release build sets its own with -DCPACK_PACKAGE_CONTACT="Name <address>".
if(NOT CPACK_PACKAGE_CONTACT)
  set(CPACK_PACKAGE_CONTACT "Quillmark maintainers <maintainers@quillmark.invalid>")
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
if(NOT CMAKE_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  # Programs keep some install paths built in (the user guide); a package made
  # from this build would have them look under the wrong prefix.
  message(STATUS "The Debian package installs under ${CPACK_PACKAGING_INSTALL_PREFIX}: for one to ship, "
                 "configure with -DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX} (scripts/package does)")
endif()
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time dependencies (libc6, libstdc++6, libsqlite3-0, and Qt when the
# desktop host is in) come from dpkg-shlibdeps, as in any Debian package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src/platform ${PROJECT_BINARY_DIR}/src/entry)
# The KiCad engine under share/quillmark/kicad drives the checker of KiCad 8
# or later (kicad-cli, and its Python module for the zone refill and the
# hazards' places); without KiCad it reports every run as failed. The native
# engine under share/quillmark/native checks fabrication data without KiCad,
# and has kicad-cli export a KiCad board's.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "kicad (>= 8.0), python3, kicad-demos")
# The package ships shared libraries: a shlibs file for packages built against
# them, and the ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

# `cpack --config CPackSourceConfig.cmake`: the sources without build trees.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/__pycache__/")

include(CPack)
