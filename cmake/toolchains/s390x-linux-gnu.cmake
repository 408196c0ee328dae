# 64-bit big-endian IBM Z: the machine that checks nothing depends on byte order.
set(VELQ_CROSS_TRIPLE s390x-linux-gnu)
set(VELQ_CROSS_PROCESSOR s390x)
set(VELQ_CROSS_QEMU_NAME qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
