# lod_fuzz_target(NAME SOURCES src... LIBRARIES lib... CORPUS dir MAX_LEN bytes [REPLAY dir] [DEFINITIONS def...])
# A libFuzzer target under ASan + UBSan (LOD_FUZZ=ON with clang). The sources under test are
# listed in SOURCES so that they carry the fuzzer's coverage. CORPUS is where the fuzz runner
# (bench/fuzz/run.sh) fuzzes; the test NAME_replay runs every input of REPLAY (default
# CORPUS) once, labelled "fuzz" (scripts/test.sh --fuzz). The runner finds the target
# through build/fuzz/targets/NAME; lod_fuzz builds every target.
function(lod_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS;MAX_LEN;REPLAY" "SOURCES;LIBRARIES;DEFINITIONS" ${ARGN})
  if(NOT F_REPLAY)
    set(F_REPLAY ${F_CORPUS})
  endif()
  add_executable(${name} ${F_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ${F_DEFINITIONS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBRARIES})
  add_test(NAME ${name}_replay COMMAND ${name} -runs=0 -timeout=60 -max_len=${F_MAX_LEN} ${F_REPLAY})
  set_tests_properties(${name}_replay PROPERTIES LABELS fuzz)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/targets/${name}
    CONTENT "$<TARGET_FILE:${name}> ${F_CORPUS} ${F_MAX_LEN}\n")
  if(NOT TARGET lod_fuzz)
    add_custom_target(lod_fuzz)
  endif()
  add_dependencies(lod_fuzz ${name})
endfunction()

# lod_fuzz_corpus(TARGET DIR SEEDS [MODEL_PREFIX prefix]): a target (built by ALL and by
# lod_fuzz) that fills DIR with a copy of the SEEDS folder, so that fuzzing adds its finds
# there and not to the sources; with MODEL_PREFIX (t72_ or t72d_), once the default model
# files exist, the calling folder's make_seed.sh adds a seed made of them (t72.txt, t72d.txt).
function(lod_fuzz_corpus target dir seeds)
  cmake_parse_arguments(C "" "MODEL_PREFIX" "" ${ARGN})
  set(model_seed)
  if(C_MODEL_PREFIX)
    string(REGEX REPLACE "_$" "" seed_name ${C_MODEL_PREFIX})
    # (no semicolon in the command: it would split the list)
    set(model_seed COMMAND sh -c "[ ! -f '${LOD_MODEL_DIR}/${C_MODEL_PREFIX}vb.txt' ] || '${CMAKE_CURRENT_SOURCE_DIR}/make_seed.sh' '${LOD_MODEL_DIR}/${C_MODEL_PREFIX}' '${dir}/${seed_name}.txt'")
  endif()
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${seeds} ${dir}
    ${model_seed}
    VERBATIM)
  if(C_MODEL_PREFIX AND TARGET lod_models)
    add_dependencies(${target} lod_models)
  endif()
  if(NOT TARGET lod_fuzz)
    add_custom_target(lod_fuzz)
  endif()
  add_dependencies(lod_fuzz ${target})
endfunction()
