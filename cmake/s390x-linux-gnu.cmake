# Cross-building for Linux on s390x, a big-endian processor, with Debian's
# g++-s390x-linux-gnu:
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
# scripts/test_cross.sh BUILD s390x builds and runs the tests under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(RELERR_CROSS_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
