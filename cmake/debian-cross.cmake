# The body of the Linux cross toolchains for Debian's cross compilers
# (g++-<triplet> with the target's C library under /usr/<triplet>): the
# including file sets RELERR_CROSS_TRIPLET and CMAKE_SYSTEM_PROCESSOR first.
# Programs built here run under Debian's user-mode emulator
# (qemu-<processor> -L /usr/<triplet>), which CMake and ctest put before every
# test program they run; the end-to-end suite reaches the program under test
# through the same prefix (RELERR_PROGRAM). GoogleTest is built for the
# target from Debian's sources by the stage script (scripts/test_cross.sh)
# and found through GTest_DIR.
set(CMAKE_SYSTEM_NAME Linux)

find_program(RELERR_CROSS_CXX NAMES ${RELERR_CROSS_TRIPLET}-g++ ${RELERR_CROSS_TRIPLET}-g++-12 REQUIRED)
find_program(RELERR_CROSS_CC NAMES ${RELERR_CROSS_TRIPLET}-gcc ${RELERR_CROSS_TRIPLET}-gcc-12 REQUIRED)
set(CMAKE_CXX_COMPILER ${RELERR_CROSS_CXX})
set(CMAKE_C_COMPILER ${RELERR_CROSS_CC})

# Headers and libraries only from the target's own tree; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${RELERR_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(RELERR_CROSS_EMULATOR NAMES qemu-${CMAKE_SYSTEM_PROCESSOR} qemu-${CMAKE_SYSTEM_PROCESSOR}-static)
if(RELERR_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RELERR_CROSS_EMULATOR} -L /usr/${RELERR_CROSS_TRIPLET})
endif()
