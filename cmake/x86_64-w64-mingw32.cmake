# Cross build for 64-bit Windows on Debian: MinGW-w64's compiler with posix threads
# (g++-mingw-w64-x86-64-posix), linked statically so that synthsound.exe needs no DLL beyond
# Windows' own. The presets windows and test-windows use this file; the test tree's programs run
# under Wine (CMAKE_CROSSCOMPILING_EMULATOR), which scripts/install-deps --windows installs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The C and C++ run-times and winpthreads inside the program.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -static -static-libgcc -static-libstdc++")
# The tests' programs run under Wine; wine finds them by their Unix path.
find_program(SYNTH_WINE wine)
if(SYNTH_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SYNTH_WINE})
endif()
