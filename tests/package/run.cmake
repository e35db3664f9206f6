# Installs a build tree into a fresh prefix, or unpacks a .deb, then checks the programs and
# pages there and builds the consumer project against it twice, once through the CMake package
# and once through pkg-config, and checks what it prints. A consumer written for 1.x
# (consumer_1) must fail both ways, with the reason in its messages.
#
#   cmake -DBUILD_DIR=<build tree> | -DDEB=<.deb>   -DWORK_DIR=<scratch> -DCXX=<compiler>
#         -DVERSION=<x.y.z> -DPROGRAM_PREFIX=<vln-> -DPKG_CONFIG=<pkg-config>
#         [-DCONFIG=<config>] [-DGENERATOR=<generator>] [-DCXXFLAGS=<flags>] [-DLDFLAGS=<flags>]
#         [-DTOOLCHAIN_FILE=<file>] [-DEMULATOR=<command that runs a target program>] [-DEXE_SUFFIX=.exe]
#         -P run.cmake
cmake_minimum_required(VERSION 3.25)

foreach(required WORK_DIR CXX VERSION PROGRAM_PREFIX PKG_CONFIG)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} is not set")
  endif()
endforeach()
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/consumer_check.cmake)

# Runs a command that must fail; stops unless it does and its output matches <reason>.
function(must_fail reason)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  list(JOIN ARGN " " shown)
  if(code EQUAL 0)
    message(FATAL_ERROR "a consumer of 1.x was built: ${shown}\n${out}\n${err}")
  endif()
  if(NOT "${out}${err}" MATCHES "${reason}")
    message(FATAL_ERROR "failed without saying '${reason}': ${shown}\n${out}\n${err}")
  endif()
endfunction()

# Runs the program on vln::Integer alone and compares its whole output with the expected one.
function(check_integer_consumer how program)
  file(READ ${consumer}/integer_expected.out expected)
  execute_process(COMMAND ${emulator} ${program} RESULT_VARIABLE code OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT code EQUAL 0 OR NOT out STREQUAL expected OR NOT err STREQUAL "")
    message(FATAL_ERROR "${how}, Integer: exit code ${code}\n"
      "--- stdout:\n${out}--- expected:\n${expected}--- stderr:\n${err}")
  endif()
  message(STATUS "${how}, Integer: output as expected, exit code 0")
endfunction()

set(config_args)
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
if(DEB)
  # The package's files under a scratch root, its /usr as the prefix.
  run(ignored dpkg-deb -x ${DEB} ${WORK_DIR}/root)
  set(prefix ${WORK_DIR}/root/usr)
else()
  run(ignored ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})
endif()

foreach(file include/vln/vln.hpp include/vln/sink.hpp share/doc/vln/copyright)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# Every installed header lives under include/vln/, and the console's library is not installed.
file(GLOB top_level RELATIVE ${prefix}/include ${prefix}/include/*)
if(NOT top_level STREQUAL "vln")
  message(FATAL_ERROR "installed under include/ besides vln/: ${top_level}")
endif()
file(GLOB_RECURSE console_libraries ${prefix}/*vln_platform* ${prefix}/*vln_console*)
if(console_libraries)
  message(FATAL_ERROR "the console is installed: ${console_libraries}")
endif()
# The programs under their installed names, which they call themselves; the man pages, maybe
# gzipped, and the changelog.
foreach(program fibonacci factorial root)
  set(as ${PROGRAM_PREFIX}${program})
  run(version ${emulator} ${prefix}/bin/${as} --version)
  if(NOT version STREQUAL "${as} (vln) ${VERSION}\n")
    message(FATAL_ERROR "bin/${as} --version gives '${version}'")
  endif()
endforeach()
foreach(file man1/${PROGRAM_PREFIX}fibonacci.1 man1/${PROGRAM_PREFIX}factorial.1
    man1/${PROGRAM_PREFIX}root.1 man3/vln.3 ../doc/vln/changelog)
  file(GLOB found ${prefix}/share/man/${file} ${prefix}/share/man/${file}.gz)
  if(NOT found)
    message(FATAL_ERROR "not installed: share/man/${file}")
  endif()
endforeach()
foreach(file include/vln/internal.hpp include/platform/fake_services.hpp)
  if(EXISTS ${prefix}/${file})
    message(FATAL_ERROR "installed but private: ${file}")
  endif()
endforeach()

# The CMake package.
set(generator_args)
if(GENERATOR)
  set(generator_args -G ${GENERATOR})
endif()
if(TOOLCHAIN_FILE)
  list(APPEND generator_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
set(build_type Release)
if(CONFIG)
  set(build_type ${CONFIG})
endif()
run(configured ${CMAKE_COMMAND} -S ${consumer} -B ${WORK_DIR}/cmake-build ${generator_args}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXXFLAGS}"
  -DCMAKE_BUILD_TYPE=${build_type})
if(NOT configured MATCHES "Found vln ${VERSION}\n")
  message(FATAL_ERROR "the CMake package does not give version ${VERSION}:\n${configured}")
endif()
run(ignored ${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build ${config_args})

string(REPLACE "." "\\." version_pattern "${VERSION}")
must_fail("version: ${version_pattern}" ${CMAKE_COMMAND} -S ${consumer}_1 -B ${WORK_DIR}/cmake-build-1
  ${generator_args} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX})
message(STATUS "CMake package: a consumer of 1.x stops at its configure")
file(GLOB_RECURSE program LIST_DIRECTORIES false ${WORK_DIR}/cmake-build/vln_consumer${EXE_SUFFIX})
if(NOT program)
  message(FATAL_ERROR "the consumer was not built in ${WORK_DIR}/cmake-build")
endif()
list(GET program 0 program)
check_consumer("CMake package" ${program})
file(GLOB_RECURSE program LIST_DIRECTORIES false ${WORK_DIR}/cmake-build/vln_integer_consumer${EXE_SUFFIX})
if(NOT program)
  message(FATAL_ERROR "the Integer consumer was not built in ${WORK_DIR}/cmake-build")
endif()
list(GET program 0 program)
check_integer_consumer("CMake package" ${program})

# pkg-config.
file(GLOB pc_files ${prefix}/*/pkgconfig/vln.pc ${prefix}/*/*/pkgconfig/vln.pc)
if(NOT pc_files)
  message(FATAL_ERROR "vln.pc is not installed under ${prefix}")
endif()
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run(modversion ${PKG_CONFIG} --modversion vln)
string(STRIP "${modversion}" modversion)
if(NOT modversion STREQUAL VERSION)
  message(FATAL_ERROR "vln.pc gives version '${modversion}', not ${VERSION}")
endif()
run(cflags ${PKG_CONFIG} --cflags vln)
run(libs ${PKG_CONFIG} --libs vln)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(libs UNIX_COMMAND "${libs}")
separate_arguments(extra UNIX_COMMAND "${CXXFLAGS}")
separate_arguments(link_extra UNIX_COMMAND "${LDFLAGS}")
set(program ${WORK_DIR}/pkg-config-build/vln_consumer${EXE_SUFFIX})
file(MAKE_DIRECTORY ${WORK_DIR}/pkg-config-build)
run(ignored ${CXX} -std=c++20 ${extra} ${cflags} ${consumer}/main.cpp -o ${program} ${link_extra} ${libs})
check_consumer("pkg-config" ${program})
must_fail("platform/platform\\.hpp" ${CXX} -std=c++20 ${extra} ${cflags} -c ${consumer}_1/main.cpp
  -o ${WORK_DIR}/pkg-config-build/consumer_1.o)
message(STATUS "pkg-config: a consumer of 1.x stops at its compile")
set(program ${WORK_DIR}/pkg-config-build/vln_integer_consumer${EXE_SUFFIX})
run(ignored ${CXX} -std=c++20 ${extra} ${cflags} ${consumer}/integer_main.cpp -o ${program}
  ${link_extra} ${libs})
check_integer_consumer("pkg-config" ${program})
