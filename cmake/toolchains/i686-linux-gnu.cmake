# 32-bit x86 PCs; the x87 back end is built here as on x86-64.
set(VELQ_CROSS_TRIPLE i686-linux-gnu)
set(VELQ_CROSS_PROCESSOR i686)
set(VELQ_CROSS_MULTIARCH i386-linux-gnu)
set(VELQ_CROSS_QEMU_NAME qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
