# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix-threads compilers, which
# have std::thread and std::mutex) and windres for the resource scripts. Programs are linked
# statically, so they need only the system's own DLLs. Tests run through Wine when it is
# installed (ctest prefixes CMAKE_CROSSCOMPILING_EMULATOR to every test command).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LOD_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LOD_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LOD_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LOD_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LOD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(LOD_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(LOD_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LOD_WINE})
endif()
