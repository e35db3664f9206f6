# Helpers of the package tests' scripts; `consumer` is tests/package/consumer and `emulator` the
# command that runs a target program (empty for a native build).
set(consumer ${CMAKE_CURRENT_LIST_DIR}/consumer)

# Runs a command; stops with its output when it fails. Its stdout goes to <out_var>.
function(run out_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    list(JOIN ARGN " " shown)
    message(FATAL_ERROR "failed (${code}): ${shown}\n${out}\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# Runs the consumer both ways of ending and compares its whole output with the expected one.
function(check_consumer how program)
  file(READ ${consumer}/expected.out expected)
  foreach(ending return exit)
    set(args)
    if(ending STREQUAL "exit")
      set(args exit)
    endif()
    execute_process(COMMAND ${emulator} ${program} ${args} RESULT_VARIABLE code OUTPUT_VARIABLE out
      ERROR_VARIABLE err)
    if(NOT code EQUAL 0 OR NOT out STREQUAL expected OR NOT err STREQUAL "")
      message(FATAL_ERROR "${how}, ending by ${ending}: exit code ${code}\n"
        "--- stdout:\n${out}--- expected:\n${expected}--- stderr:\n${err}")
    endif()
  endforeach()
  message(STATUS "${how}: output as expected, exit code 0")
endfunction()
