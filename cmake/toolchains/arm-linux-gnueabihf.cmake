# 32-bit ARM with hardware floating point (Raspberry Pi 2 to 5 with a 32-bit system).
set(VELQ_CROSS_TRIPLE arm-linux-gnueabihf)
set(VELQ_CROSS_PROCESSOR armv7l)
set(VELQ_CROSS_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
