# lod_add_subdirs(dir...): add each folder that has a CMakeLists.txt, in the given order.
# Lets subsystems, tests and benchmarks join the build one folder at a time.
function(lod_add_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
