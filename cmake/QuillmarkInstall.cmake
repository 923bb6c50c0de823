# What `cmake --install` puts where, the package config and pkg-config file a
# host builds against, and the Debian package (packaging/CPackSettings.cmake).
#
#   bin/                                      quillmark-cli, quillmark (when built)
#   lib/libQuillmarkDialog.so.0, libHVXToolKit.so.0 (and their name links)
#   include/quillmark/QuillmarkDialog.h       the component's public header
#   include/quillmark/toolkit/platform/...    the toolkit headers a host needs to
#                                             install a backend; the includes
#                                             stay "platform/toolkit/CWnd.h"
#   lib/cmake/QuillmarkDialog/                find_package(QuillmarkDialog)
#   lib/pkgconfig/quillmark-dialog.pc
#   share/quillmark/demo/kvr/                 the demo installation (KVR_HOME): the
#                                             system schemes, and DrcDff.exe as a
#                                             link to libexec/quillmark/DrcDff.exe
#   share/quillmark/kicad/kvr/                the KiCad engine's installation
#                                             (KVR_HOME): DrcDff.exe, kicad_positions.py
#                                             and the system schemes
#   share/quillmark/native/nvr/               the native engine's installation
#                                             (KVR_HOME): DrcDff.exe and the system
#                                             schemes
#
# Included once from the top-level CMakeLists.txt after every target is defined.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QM_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QuillmarkDialog)
set(QM_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/quillmark)
set(QM_INSTALL_TOOLKIT_INCLUDEDIR ${QM_INSTALL_INCLUDEDIR}/toolkit)
set(QM_INSTALL_DEMODIR ${CMAKE_INSTALL_DATADIR}/quillmark/demo)
set(QM_INSTALL_ENGINEDIR ${CMAKE_INSTALL_LIBEXECDIR}/quillmark)

# An install directory as the install script sees it: relative ones are taken
# under the prefix given at install time (cmake --install --prefix, CPack).
function(qm_install_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# Include directories that name the source or build tree must not reach the
# installed package config: keep them for the build tree only.
function(qm_build_interface_only target)
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(NOT dirs)
    return()
  endif()
  set(kept)
  foreach(dir IN LISTS dirs)
    if(dir MATCHES "^\\$<")
      list(APPEND kept "${dir}")
    else()
      list(APPEND kept "$<BUILD_INTERFACE:${dir}>")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${kept}")
endfunction()

if(NOT TARGET QuillmarkDialog OR NOT TARGET HVXToolKit)
  message(STATUS "QuillmarkDialog or HVXToolKit not defined: nothing to install")
  return()
endif()

# ---------------------------------------------------------------- libraries
qm_build_interface_only(HVXToolKit)
qm_build_interface_only(QuillmarkDialog)
# The toolkit headers are C++20; a host compiling against them gets it.
set_property(TARGET HVXToolKit APPEND PROPERTY INTERFACE_COMPILE_FEATURES cxx_std_20)
# The component calls into the host's toolkit: a host that links the installed
# component links the toolkit with it (in the build tree the link stays private).
set_property(TARGET QuillmarkDialog APPEND PROPERTY INTERFACE_LINK_LIBRARIES
                                                    "$<INSTALL_INTERFACE:Quillmark::HVXToolKit>")
# The toolkit beside the component is found even when the host links only the
# component, or lives in a prefix outside the loader's search path.
set_property(TARGET QuillmarkDialog PROPERTY INSTALL_RPATH "$ORIGIN")

install(TARGETS HVXToolKit EXPORT QuillmarkDialogTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${QM_INSTALL_TOOLKIT_INCLUDEDIR})
install(TARGETS QuillmarkDialog EXPORT QuillmarkDialogTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${QM_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/src/entry/QuillmarkDialog.h DESTINATION ${QM_INSTALL_INCLUDEDIR})

# The toolkit headers: those of the pieces inside libHVXToolKit.so and every
# project header they include, gathered when installing so that a new include
# cannot be left out. HeadlessTest.h is the test suites' own (it needs gtest).
qm_install_path(qm_toolkit_include_dest ${QM_INSTALL_TOOLKIT_INCLUDEDIR})
install(CODE "
  set(QM_SOURCE_INCLUDE_DIR \"${PROJECT_SOURCE_DIR}/src\")
  set(QM_TOOLKIT_HEADER_GLOBS platform/toolkit/*.h platform/msgbox/*.h platform/headless/*.h
                              platform/grid/*.h platform/exec/*.h)
  set(QM_TOOLKIT_HEADER_EXCLUDE platform/headless/HeadlessTest.h)
  set(QM_TOOLKIT_HEADER_DEST \"${qm_toolkit_include_dest}\")
  include(\"${PROJECT_SOURCE_DIR}/packaging/InstallToolkitHeaders.cmake\")
")

# Programs that link the shared libraries find them beside their own
# directory, wherever the prefix is, without LD_LIBRARY_PATH.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(qm_program_rpath "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH qm_program_rpath /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
  set(qm_program_rpath "$ORIGIN/${qm_program_rpath}")
endif()
set(QM_PROGRAMS quillmark-cli quillmark)
foreach(program IN LISTS QM_PROGRAMS)
  if(TARGET ${program})
    get_target_property(qm_links ${program} LINK_LIBRARIES)
    if("QuillmarkDialog" IN_LIST qm_links OR "HVXToolKit" IN_LIST qm_links)
      set_property(TARGET ${program} PROPERTY INSTALL_RPATH "${qm_program_rpath}")
    endif()
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/installation-tree.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The example pictures and button icons, where the desktop backend looks for
# them beside an installed program (bin/../share/quillmark/pictures).
if(TARGET quillmark)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/res/pictures/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmark/pictures
          FILES_MATCHING PATTERN "*.svg")
endif()

# ------------------------------------------------------------ demo installation
# The system schemes and the demo engine of the demo KVR_HOME made at build
# time. The engine goes where architecture-dependent programs go; the tree
# under share/ reaches it through a relative link, so that the installed tree
# works as KVR_HOME wherever the prefix is.
if(TARGET qm_demo_installation AND TARGET qm_demo_engine AND QM_DEMO_KVR_HOME)
  install(DIRECTORY "${QM_DEMO_KVR_HOME}/etc/config/korlan/"
          DESTINATION ${QM_INSTALL_DEMODIR}/kvr/etc/config/korlan
          FILES_MATCHING PATTERN "*.dfm")
  install(PROGRAMS $<TARGET_FILE:qm_demo_engine> DESTINATION ${QM_INSTALL_ENGINEDIR} RENAME DrcDff.exe)

  set(qm_link_dir ${QM_INSTALL_DEMODIR}/kvr/common/linux64/bin)
  if(IS_ABSOLUTE "${QM_INSTALL_DEMODIR}" OR IS_ABSOLUTE "${QM_INSTALL_ENGINEDIR}")
    qm_install_path(qm_link_target ${QM_INSTALL_ENGINEDIR}/DrcDff.exe)
  else()
    file(RELATIVE_PATH qm_link_target /prefix/${qm_link_dir} /prefix/${QM_INSTALL_ENGINEDIR}/DrcDff.exe)
  endif()
  qm_install_path(qm_link_dir_dest ${qm_link_dir})
  install(CODE "
    set(qm_link \"\$ENV{DESTDIR}${qm_link_dir_dest}/DrcDff.exe\")
    message(STATUS \"Installing: \${qm_link} -> ${qm_link_target}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${qm_link_dir_dest}\")
    file(REMOVE \"\${qm_link}\")
    file(CREATE_LINK \"${qm_link_target}\" \"\${qm_link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${qm_link}\")
  ")
endif()

# ------------------------------------------------------ KiCad engine's tree
# The KiCad engine's installation (KVR_HOME for -KORLAN) as the build tree has
# it: the engine with its pcbnew driver beside it (the engine finds the driver
# next to its own file) and the system schemes.
if(TARGET qm_kicad_installation AND QM_KICAD_KVR_HOME)
  set(qm_kicad_dir ${CMAKE_INSTALL_DATADIR}/quillmark/kicad/kvr)
  install(PROGRAMS $<TARGET_FILE:qm_kicad_drcdff> DESTINATION ${qm_kicad_dir}/common/linux64/bin)
  install(FILES ${PROJECT_SOURCE_DIR}/engines/kicad/kicad_positions.py DESTINATION ${qm_kicad_dir}/common/linux64/bin)
  install(DIRECTORY "${QM_KICAD_KVR_HOME}/etc/config/korlan/" DESTINATION ${qm_kicad_dir}/etc/config/korlan
          FILES_MATCHING PATTERN "*.dfm")
endif()

# ----------------------------------------------------- native engine's tree
# The native engine's installation (KVR_HOME for -KORLAN) as the build tree has
# it: the engine and the system schemes.
if(TARGET qm_native_installation AND QM_NATIVE_NVR_HOME)
  set(qm_native_dir ${CMAKE_INSTALL_DATADIR}/quillmark/native/nvr)
  install(PROGRAMS $<TARGET_FILE:qm_native_drcdff> DESTINATION ${qm_native_dir}/common/linux64/bin)
  install(DIRECTORY "${QM_NATIVE_NVR_HOME}/etc/config/korlan/" DESTINATION ${qm_native_dir}/etc/config/korlan
          FILES_MATCHING PATTERN "*.dfm")
endif()

# ----------------------------------------------------------- package config
install(EXPORT QuillmarkDialogTargets NAMESPACE Quillmark:: DESTINATION ${QM_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/packaging/QuillmarkDialogConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/packaging/QuillmarkDialogConfig.cmake
                              INSTALL_DESTINATION ${QM_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/QuillmarkDialogConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/QuillmarkDialogConfig.cmake
              ${PROJECT_BINARY_DIR}/packaging/QuillmarkDialogConfigVersion.cmake
        DESTINATION ${QM_INSTALL_CMAKEDIR})

# ----------------------------------------------------------------- pkg-config
# Written when installing, so that it names the prefix actually installed to.
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(qm_pc_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(qm_pc_${kind} "\\\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
# Each install (a prefix, a package staging directory) gets its own copy, so
# that two at once cannot mix their prefixes.
qm_install_path(qm_pc_dest ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(CODE "
  string(MD5 qm_pc_key \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(qm_pc_file \"${PROJECT_BINARY_DIR}/packaging/pc-\${qm_pc_key}/quillmark-dialog.pc\")
  set(QM_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(QM_PC_LIBDIR \"${qm_pc_LIBDIR}\")
  set(QM_PC_INCLUDEDIR \"${qm_pc_INCLUDEDIR}\")
  set(QM_PC_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/quillmark-dialog.pc.in\" \"\${qm_pc_file}\" @ONLY)
  file(INSTALL DESTINATION \"${qm_pc_dest}\" TYPE FILE FILES \"\${qm_pc_file}\")
")

include(${PROJECT_SOURCE_DIR}/packaging/CPackSettings.cmake)
