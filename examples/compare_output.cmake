# Runs PROGRAM (under EMULATOR, if any) with the list ARGS and fails unless it exits 0, writes
# exactly the file EXPECTED and nothing on stderr.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS} RESULT_VARIABLE code OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
file(READ ${EXPECTED} want)
if(NOT code EQUAL 0 OR NOT out STREQUAL want OR NOT err STREQUAL "")
  message(FATAL_ERROR "exit ${code}, stderr [${err}], stdout:\n${out}\nexpected:\n${want}")
endif()
