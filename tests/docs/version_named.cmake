# The version is defined once, by project() in CMakeLists.txt; the program's
# --version and the package names come from it. The manual page, the README
# and the documents of docs/ name it in text: every "relerr 1.2.3",
# "relerr-1.2.3" or "relerr_1.2.3" in them must be the project's version, so
# that a release that raises it cannot ship documents that name the one
# before. Each file of FILES must name it at least once (the manual page and
# the README always do); a document of docs/ need not.
# Usage: cmake -DVERSION=x.y.z -DFILES="a;b" -P version_named.cmake
cmake_policy(SET CMP0057 NEW)
get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
file(GLOB MAY_NAME "${root}/docs/*.md")
foreach(file IN LISTS FILES MAY_NAME)
  file(READ "${file}" text)
  string(REGEX MATCHALL "relerr[-_ ][0-9]+\\.[0-9]+\\.[0-9]+" named "${text}")
  if(NOT named AND file IN_LIST FILES)
    message(FATAL_ERROR "${file} names no version of relerr")
  endif()
  foreach(name IN LISTS named)
    string(REGEX REPLACE "^relerr[-_ ]" "" version "${name}")
    if(NOT version STREQUAL VERSION)
      message(FATAL_ERROR "${file} names \"${name}\", but the project's version is ${VERSION}")
    endif()
  endforeach()
endforeach()
