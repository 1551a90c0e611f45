# The version is defined once, by project() in CMakeLists.txt; the program's
# --version and the package names come from it. The manual page and the
# README name it in text: every "relerr 1.2.3", "relerr-1.2.3" or
# "relerr_1.2.3" in them must be the project's version, so that a release
# that raises it cannot ship documents that name the one before.
# Usage: cmake -DVERSION=x.y.z -DFILES="a;b" -P version_named.cmake
foreach(file IN LISTS FILES)
  file(READ "${file}" text)
  string(REGEX MATCHALL "relerr[-_ ][0-9]+\\.[0-9]+\\.[0-9]+" named "${text}")
  if(NOT named)
    message(FATAL_ERROR "${file} names no version of relerr")
  endif()
  foreach(name IN LISTS named)
    string(REGEX REPLACE "^relerr[-_ ]" "" version "${name}")
    if(NOT version STREQUAL VERSION)
      message(FATAL_ERROR "${file} names \"${name}\", but the project's version is ${VERSION}")
    endif()
  endforeach()
endforeach()
