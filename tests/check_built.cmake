# Read by ctest before the tests run, after `binaries` is set to every program and test binary:
# stops ctest, saying so, when one of them is not built yet.
foreach(binary IN LISTS binaries)
  if(NOT EXISTS ${binary})
    message(FATAL_ERROR "The tests are not built (${binary} is missing): run make test, or "
      "cmake --build with the same preset, before ctest.")
  endif()
endforeach()
