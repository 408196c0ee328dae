# 32-bit ARM with hardware floating point (Raspberry Pi 2 to 5 with a 32-bit system).
set(VELQ_CROSS_TRIPLE arm-linux-gnueabihf)
set(VELQ_CROSS_PROCESSOR armv7l)
set(VELQ_CROSS_QEMU_NAME qemu-arm)
# GCC notes on every vector of pairs of doubles that GCC 7.1 changed how they
# are passed; all of velq is built by one compiler, so it cannot matter.
set(VELQ_CROSS_FLAGS -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
