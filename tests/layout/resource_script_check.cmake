# The committed resource script is what lodrcgen writes from the tables today.
# -DLODRCGEN=<program> -DSCRIPT=<resources/lodbench.rc> -DWORK_DIR=<scratch folder>
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${LODRCGEN} ${WORK_DIR}/lodbench.rc RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lodrcgen failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/lodbench.rc ${SCRIPT} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} is not what the tables give: run lodrcgen ${SCRIPT} (the tables changed)")
endif()
