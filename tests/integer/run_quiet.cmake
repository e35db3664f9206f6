# Runs PROGRAM (under EMULATOR, if any) and fails unless it exits 0 with no output at all.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} RESULT_VARIABLE code OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "exit ${code}, stdout [${out}], stderr [${err}]")
endif()
