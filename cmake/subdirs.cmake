# lod_add_subdirs(dir...): add each folder, in the given order. A folder named here must
# exist and have a CMakeLists.txt: a mistyped or missing one stops the configuration
# instead of leaving its targets silently out of the build.
function(lod_add_subdirs)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "lod_add_subdirs: ${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no CMakeLists.txt "
                          "(a mistyped folder, or one that is not part of the build yet)")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()
