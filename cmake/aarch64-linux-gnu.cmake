# Cross build for 64-bit ARM (arm64) on a Debian amd64 system with multiarch: Debian's cross
# compiler (crossbuild-essential-arm64), the :arm64 development packages, and Qt's host tools
# (moc, rcc, uic) from the amd64 qt6-base-dev-tools; scripts/install-deps --arch arm64 installs
# them. The presets test-arm64 and release-arm64 use this file:
#
#   cmake --preset test-arm64 && cmake --build --preset test-arm64 && ctest --preset test-arm64
#
# The build runs programs it made (the launcher icons' maker, GoogleTest's test discovery) and
# the tests run the arm64 programs, so qemu-aarch64 must be registered with binfmt_misc
# (scripts/test-platforms arm64 does that).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# pkg-config for the target's .pc files (/usr/lib/aarch64-linux-gnu/pkgconfig).
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")
# Libraries and packages are found in the multiarch folders of the system itself; programs are
# the build machine's.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Qt's tools run on the build machine. Debian installs them at the same place for every
# architecture (/usr/lib/qt6/libexec), so the arm64 packages' tool targets (Qt6CoreTools and
# the like) name the amd64 programs of qt6-base-dev-tools.
set(QT_HOST_PATH /usr CACHE PATH "Qt's host installation")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/aarch64-linux-gnu/cmake CACHE PATH "Qt's host tools' CMake packages")
# The Debian package's architecture and the dpkg-shlibdeps run on the arm64 libraries.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
# A cross GCC looks for the linker lld (SYNTH_FAST_LINK) as aarch64-linux-gnu-ld.lld, which
# Debian does not install; lld links for every target, so the folder of the real ld.lld is
# given to the compiler driver to search.
find_program(SYNTH_CROSS_LLD ld.lld)
if(SYNTH_CROSS_LLD)
  file(REAL_PATH "${SYNTH_CROSS_LLD}" lld_path)
  cmake_path(GET lld_path PARENT_PATH lld_dir)
  foreach(kind EXE SHARED MODULE)
    # This file is read more than once in a configure.
    if(NOT " ${CMAKE_${kind}_LINKER_FLAGS_INIT} " MATCHES " -B${lld_dir} ")
      string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -B${lld_dir}")
    endif()
  endforeach()
endif()
