# Cross-building the Windows program with the mingw-w64 compilers:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DRELERR_BUILD_TESTS=OFF
# The unit and end-to-end tests are built natively; the end-to-end suite then
# drives the resulting relerr.exe under an emulator (scripts/test_windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RELERR_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Target triplet of the mingw-w64 tools")

# The compilers of the posix thread model come first, the plain ones
# otherwise: what the program takes from the thread library (std::call_once
# and std::this_thread) builds with either model of Debian's g++ 12.
# Threads are linked statically either way.
find_program(RELERR_MINGW_CXX NAMES ${RELERR_MINGW_PREFIX}-g++-posix ${RELERR_MINGW_PREFIX}-g++ REQUIRED)
find_program(RELERR_MINGW_CC NAMES ${RELERR_MINGW_PREFIX}-gcc-posix ${RELERR_MINGW_PREFIX}-gcc REQUIRED)
find_program(RELERR_MINGW_RC NAMES ${RELERR_MINGW_PREFIX}-windres)
set(CMAKE_CXX_COMPILER ${RELERR_MINGW_CXX})
set(CMAKE_C_COMPILER ${RELERR_MINGW_CC})
if(RELERR_MINGW_RC)
  set(CMAKE_RC_COMPILER ${RELERR_MINGW_RC})
endif()

# Headers and libraries only from the target's own tree; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${RELERR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
