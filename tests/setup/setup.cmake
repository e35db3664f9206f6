# Configures SOURCE_DIR twice in scratch trees under WORK_DIR and checks what a user meets:
# 1. configured but not built: ctest fails and says that the tests are not built;
# 2. without GoogleTest: the configure succeeds (the programs need no test package), and the
#    tests' build fails naming libgtest-dev.
#   cmake -DSOURCE_DIR=<src> -DWORK_DIR=<scratch> -DCXX=<compiler> -DGENERATOR=<gen> -P setup.cmake
cmake_minimum_required(VERSION 3.25)

foreach(required SOURCE_DIR WORK_DIR CXX GENERATOR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})

# Runs a command; its exit code, stdout and stderr joined into <prefix>_code and <prefix>_out.
function(run prefix)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${prefix}_code "${code}" PARENT_SCOPE)
  set(${prefix}_out "${out}${err}" PARENT_SCOPE)
endfunction()

function(configure tree)
  run(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${tree} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release ${ARGN})
  if(NOT configure_code EQUAL 0)
    message(FATAL_ERROR "configure of ${tree} failed (${configure_code}):\n${configure_out}")
  endif()
endfunction()

set(failures "")

configure(${WORK_DIR}/unbuilt)
run(ctest ${CMAKE_CTEST_COMMAND} --test-dir ${WORK_DIR}/unbuilt --stop-on-failure --timeout 20)
if(ctest_code EQUAL 0 OR NOT ctest_out MATCHES "The tests are not built")
  string(APPEND failures "ctest before the build: exit code ${ctest_code}, output:\n${ctest_out}\n")
endif()

configure(${WORK_DIR}/no_gtest -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
run(build ${CMAKE_COMMAND} --build ${WORK_DIR}/no_gtest --target tests_prerequisites)
if(build_code EQUAL 0 OR NOT build_out MATCHES "The tests need these packages: libgtest-dev")
  string(APPEND failures "tests' build without GoogleTest: exit code ${build_code}, output:\n"
    "${build_out}\n")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
