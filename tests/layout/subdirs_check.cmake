# lod_add_subdirs on a small project: a folder that is there is added; a mistyped one stops
# the configuration with its name. Run with -DLOD_SOURCE_DIR=<root> -DWORK_DIR=<scratch>.
function(configure subdirs result output)
  file(REMOVE_RECURSE ${WORK_DIR})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${LOD_SOURCE_DIR}/tests/layout/subdirs_fixture -B ${WORK_DIR}
            -DLOD_SOURCE_DIR=${LOD_SOURCE_DIR} "-DLOD_SUBDIRS=${subdirs}"
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

configure("present" code out)
if(NOT code EQUAL 0 OR NOT out MATCHES "present: added")
  message(FATAL_ERROR "an existing folder was not added (status ${code}):\n${out}")
endif()

configure("present;presnet" code out)
if(code EQUAL 0)
  message(FATAL_ERROR "a mistyped folder was passed over:\n${out}")
endif()
# CMake wraps a long message at word breaks (where depends on the path's length): match the
# text with its runs of white space made one space.
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out}")
if(NOT flat MATCHES "/presnet has no CMakeLists.txt")
  message(FATAL_ERROR "the failure does not name the folder:\n${out}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
