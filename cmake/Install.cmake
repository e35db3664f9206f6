# Install rules: the programs, the unit's static library and public headers (under include/vln/
# only), a CMake package (find_package(vln CONFIG) then vln::vln), vln.pc for pkg-config, and the
# man pages. The programs' console is theirs and not installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VLN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/vln)

# An instrumented build installs instrumented libraries: their users must link the same
# sanitizer runtimes.
set(VLN_PC_SANITIZE "")
if(VLN_SANITIZE)
  target_link_options(vln INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
  set(VLN_PC_SANITIZE " -fsanitize=address,undefined")
endif()

# The targets carry their installed include directory themselves.
install(TARGETS vln EXPORT vlnTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/vln/vln.hpp ${PROJECT_SOURCE_DIR}/vln/sink.hpp
  ${PROJECT_SOURCE_DIR}/vln/integer.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vln)

install(EXPORT vlnTargets NAMESPACE vln:: FILE vlnTargets.cmake
  DESTINATION ${VLN_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vlnConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vlnConfig.cmake INSTALL_DESTINATION ${VLN_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vlnConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vlnConfig.cmake ${PROJECT_BINARY_DIR}/vlnConfigVersion.cmake
  DESTINATION ${VLN_INSTALL_CMAKEDIR})

# vln.pc finds the prefix from its own place, so that it stays right under any --prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(VLN_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(VLN_PC_PREFIX "\${pcfiledir}/${up}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(VLN_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(VLN_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(VLN_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(VLN_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vln.pc.in ${PROJECT_BINARY_DIR}/vln.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vln.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The programs, under their installed names, and their man pages (see man/CMakeLists.txt): root
# and the like are words too general for a system's bin folder (root is the superuser's name as
# well), so that each gets VLN_PROGRAM_PREFIX, vln- by default. install(PROGRAMS) renames but does
# not strip, which --strip and make package then do here.
foreach(program fibonacci factorial root)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(as ${VLN_PROGRAM_PREFIX}${program})
  install(PROGRAMS $<TARGET_FILE:${program}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${as})
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${as}\" COMMAND_ERROR_IS_FATAL ANY)
endif()")
  install(FILES ${VLN_MAN_DIR}/${as}.1${VLN_MAN_SUFFIX} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${VLN_MAN_DIR}/vln.3${VLN_MAN_SUFFIX} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
