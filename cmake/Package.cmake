# What a distribution's package carries besides the files above, and make package (CPack): a .deb
# and a .tar.gz of the install tree under /usr. make package builds the package preset, whose
# programs link the system's C and C++ runtime.
set(VLN_MAINTAINER "the vln developers <vln-developers@example.org>" CACHE STRING
  "Maintainer of the package and author of its changelog entry")
set(VLN_DOC_DIR ${PROJECT_BINARY_DIR}/doc)

# The copyright file in Debian's machine-readable form, its licence text that of LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence)
list(FILTER licence EXCLUDE REGEX "^(MIT License|Copyright .*)$")
set(text "")
set(started FALSE)
foreach(line IN LISTS licence)
  if(NOT started AND line STREQUAL "")
    continue()
  endif()
  set(started TRUE)
  if(line STREQUAL "")
    set(line ".")
  endif()
  string(APPEND text " ${line}\n")
endforeach()
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE holder REGEX "^Copyright ")
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" holder "${holder}")
file(WRITE ${VLN_DOC_DIR}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: vln\n\n"
  "Files: *\nCopyright: ${holder}\nLicense: Expat\n${text}")

# The changelog, one entry for this version, dated by SOURCE_DATE_EPOCH when it is set.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${VLN_DOC_DIR}/changelog
  "vln (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${PROJECT_VERSION}: the library, and the programs fibonacci, factorial\n"
  "    and root, installed as ${VLN_PROGRAM_PREFIX}fibonacci, ${VLN_PROGRAM_PREFIX}factorial and ${VLN_PROGRAM_PREFIX}root.\n\n"
  " -- ${VLN_MAINTAINER}  ${date}\n")
set(doc_files ${VLN_DOC_DIR}/copyright ${VLN_DOC_DIR}/changelog)
if(GZIP)
  add_custom_command(OUTPUT ${VLN_DOC_DIR}/changelog.gz
    COMMAND ${GZIP} -9nc ${VLN_DOC_DIR}/changelog > ${VLN_DOC_DIR}/changelog.gz
    DEPENDS ${VLN_DOC_DIR}/changelog VERBATIM)
  add_custom_target(vln_changelog ALL DEPENDS ${VLN_DOC_DIR}/changelog.gz)
  set(doc_files ${VLN_DOC_DIR}/copyright ${VLN_DOC_DIR}/changelog.gz)
endif()
install(FILES ${doc_files} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vln)

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME vln)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the vln developers")
set(CPACK_PACKAGE_CONTACT "${VLN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arbitrary-precision integers of 16-bit words")
set(CPACK_PACKAGE_DESCRIPTION
  "vln is a C++20 library of signed integers of up to 1000 words of 16 bits,\n"
  "with addition, multiplication, division, powers, n-th roots and decimal\n"
  "output, and three console programs on it: vln-fibonacci lists the\n"
  "Fibonacci sequence, vln-factorial lists factorials and vln-root prints\n"
  "square roots to a chosen number of decimal places.\n"
  "\n"
  "The package holds the programs, the static library and its headers, a CMake\n"
  "package (vln::vln) and vln.pc for pkg-config, and the manual pages.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
