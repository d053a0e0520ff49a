# Cross-building the reader for arm64 Linux with Debian's aarch64 toolchain (g++-aarch64-linux-gnu)
# and its arm64 libraries (libc6-dev-arm64-cross; libncurses-dev:arm64 and libgtest-dev:arm64 from
# the arm64 archive beside the machine's own). Its programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_STRIP aarch64-linux-gnu-strip)
set(CMAKE_OBJCOPY aarch64-linux-gnu-objcopy)
# qemu finds the dynamic loader and the shared libraries of the tests under this prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/aarch64-linux-gnu)
# pkg-config describes the arm64 libraries, not the machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
