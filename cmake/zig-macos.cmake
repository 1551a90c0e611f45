# Cross-building the macOS program with the Zig toolchain, which carries the
# macOS headers and C++ library and links Mach-O programs:
#   cmake -S . -B /tmp/build-macos -DCMAKE_TOOLCHAIN_FILE=cmake/zig-macos.cmake \
#         -DRELERR_MACOS_ARCH=aarch64 -DRELERR_BUILD_TESTS=OFF
# RELERR_MACOS_ARCH is x86_64 (the default) or aarch64; the zig program is
# RELERR_ZIG, else the one on PATH. The result is built and linked here but
# can only run on a Mac (scripts/test_macos.sh).
set(CMAKE_SYSTEM_NAME Darwin)
set(RELERR_MACOS_ARCH x86_64 CACHE STRING "Processor of the macOS target: x86_64 or aarch64")
set(CMAKE_SYSTEM_PROCESSOR ${RELERR_MACOS_ARCH})
if(RELERR_MACOS_ARCH STREQUAL "aarch64")
  set(CMAKE_SYSTEM_PROCESSOR arm64)
endif()

find_program(RELERR_ZIG NAMES zig REQUIRED)
# The compiler checks run in projects of their own, which must find both.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RELERR_ZIG RELERR_MACOS_ARCH)

# CMake wants each tool as one program; zig is one program with a command
# word, so each tool is a small script that supplies the word and the target.
# Zig's caches stay in the build tree, apart from other builds. Zig's linker
# refuses the -v that CMake passes it to learn the link libraries.
set(_relerr_zig_tools ${CMAKE_CURRENT_BINARY_DIR}/zig-tools)
set(_relerr_zig_target ${RELERR_MACOS_ARCH}-macos)
foreach(_tool c++ ar ranlib)
  set(_target_flag "")
  if(_tool STREQUAL "c++")
    set(_target_flag "-target ${_relerr_zig_target}")
  endif()
  file(WRITE ${_relerr_zig_tools}/${_tool}
"#!/bin/sh
: \"\${ZIG_GLOBAL_CACHE_DIR:=${_relerr_zig_tools}/cache}\"
: \"\${ZIG_LOCAL_CACHE_DIR:=${_relerr_zig_tools}/cache}\"
export ZIG_GLOBAL_CACHE_DIR ZIG_LOCAL_CACHE_DIR
for a do shift; [ \"$a\" = -Wl,-v ] || set -- \"$@\" \"$a\"; done
exec \"${RELERR_ZIG}\" ${_tool} ${_target_flag} \"$@\"
")
  file(CHMOD ${_relerr_zig_tools}/${_tool} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()

set(CMAKE_CXX_COMPILER ${_relerr_zig_tools}/c++)
set(CMAKE_AR ${_relerr_zig_tools}/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_relerr_zig_tools}/ranlib CACHE FILEPATH "")

# No SDK of Apple's own: the toolchain brings its headers and libraries.
set(CMAKE_OSX_SYSROOT "" CACHE PATH "")
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
