# Builds tests/package/subproject, another project that takes vln's sources in as a subproject,
# without GoogleTest, GMP (pkg-config) or Python, and checks that it builds the library alone
# (none of vln's programs or tests) and that the consumer prints what it should. FetchContent
# clones a scratch git repository of the sources as they are now, committed or not. With
# add_subdirectory, VLN_INSTALL=ON then adds vln's install rules: the library, not the programs.
#
#   cmake -DHOW=add_subdirectory|FetchContent -DSOURCE_DIR=<vln's sources> -DWORK_DIR=<scratch>
#         -DCXX=<compiler> -DGENERATOR=<generator> [-DGIT=<git>] -P subproject.cmake
cmake_minimum_required(VERSION 3.25)

foreach(required HOW SOURCE_DIR WORK_DIR CXX GENERATOR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} is not set")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/consumer_check.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(source_args -DVLN_SOURCE=${SOURCE_DIR})
if(HOW STREQUAL "FetchContent")
  if(NOT GIT)
    message(FATAL_ERROR "git is not installed")
  endif()
  set(repository ${WORK_DIR}/repository)
  file(COPY ${SOURCE_DIR}/ DESTINATION ${repository} PATTERN .git EXCLUDE PATTERN build EXCLUDE)
  set(git ${GIT} -C ${repository} -c user.name=vln -c user.email=vln@localhost)
  run(ignored ${git} init -q)
  run(ignored ${git} add -A)
  run(ignored ${git} commit -q -m sources)
  run(commit ${git} rev-parse HEAD)
  string(STRIP "${commit}" commit)
  set(source_args -DVLN_SOURCE=file://${repository} -DVLN_GIT_TAG=${commit})
endif()

set(tree ${WORK_DIR}/build)
run(ignored ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/subproject -B ${tree} -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release -DVLN_HOW=${HOW} ${source_args}
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON)
run(ignored ${CMAKE_COMMAND} --build ${tree} --parallel 8)

file(GLOB_RECURSE extra LIST_DIRECTORIES false ${tree}/fibonacci ${tree}/factorial ${tree}/root
  ${tree}/*_test)
if(extra)
  message(FATAL_ERROR "${HOW}: vln built more than its library:\n${extra}")
endif()
check_consumer(${HOW} ${tree}/vln_consumer)

if(HOW STREQUAL "add_subdirectory")
  run(ignored ${CMAKE_COMMAND} -DVLN_INSTALL=ON ${tree})
  run(ignored ${CMAKE_COMMAND} --build ${tree} --parallel 8)
  run(ignored ${CMAKE_COMMAND} --install ${tree} --prefix ${WORK_DIR}/prefix)
  set(prefix ${WORK_DIR}/prefix)
  file(GLOB installed ${prefix}/include/vln/vln.hpp ${prefix}/lib*/libvln.a
    ${prefix}/lib*/cmake/vln/vlnConfig.cmake ${prefix}/share/man/man3/vln.3*)
  list(LENGTH installed count)
  if(NOT count EQUAL 4 OR EXISTS ${prefix}/bin)
    file(GLOB_RECURSE all RELATIVE ${prefix} ${prefix}/*)
    message(FATAL_ERROR "${HOW} with VLN_INSTALL=ON installed:\n${all}")
  endif()
  message(STATUS "${HOW} with VLN_INSTALL=ON: the library installed, not the programs")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
