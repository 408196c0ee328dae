# 64-bit ARM (Raspberry Pi 3, 4 and 5 with a 64-bit system, ARM laptops and servers).
set(VELQ_CROSS_TRIPLE aarch64-linux-gnu)
set(VELQ_CROSS_PROCESSOR aarch64)
set(VELQ_CROSS_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
