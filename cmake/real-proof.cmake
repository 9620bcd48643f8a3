# The proof that Real's type stores what the reference stores: the proof
# program (tests/web/frame_proof.cpp) over the core as built, and over the
# core built again beside it with long double, must print the same digests,
# and those must be the expected ones kept in tests/web/frame_proof_digests.txt,
# so that a target without the reference type is still held to it. In parts
# that run side by side: every start edge's full turn, every state a frame
# starts from, every clock reading of the day, every date of years 1 to 9999.
set(pelmorin_core_sources)
foreach(core IN LISTS pelmorin_core_layers)
  get_target_property(sources ${core} SOURCES)
  list(APPEND pelmorin_core_sources ${sources})
endforeach()
add_library(pelmorin_core_reference STATIC ${pelmorin_core_sources})
target_include_directories(pelmorin_core_reference PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(pelmorin_core_reference PRIVATE -fno-math-errno)
target_link_libraries(pelmorin_core_reference PRIVATE pelmorin_warnings)
pelmorin_use_real(pelmorin_core_reference "long double")

add_executable(frame_proof tests/web/frame_proof.cpp)
target_link_libraries(frame_proof PRIVATE pelmorin_app pelmorin_warnings)
add_executable(frame_proof_reference tests/web/frame_proof.cpp)
target_link_libraries(frame_proof_reference PRIVATE pelmorin_core_reference pelmorin_warnings)

# name:mode:first:last for each part, shared with the web page's proof.
set(pelmorin_proof_parts)
foreach(part RANGE 5)
  math(EXPR first "${part} * 60 + 1")
  math(EXPR last "${part} * 60 + 60")
  list(APPEND pelmorin_proof_parts "frames_${first}_to_${last}:frames:${first}:${last}")
  list(APPEND pelmorin_proof_parts "states_${first}_to_${last}:states:${first}:${last}")
endforeach()
foreach(part RANGE 3)
  math(EXPR first "${part} * 6")
  math(EXPR last "${part} * 6 + 5")
  list(APPEND pelmorin_proof_parts "clock_hours_${first}_to_${last}:clock:${first}:${last}")
endforeach()
list(APPEND pelmorin_proof_parts "dates_years_1_to_9999:dates:1:9999")

# A cross build's proof programs run under its emulator.
string(JOIN " " pelmorin_proof_emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
set(pelmorin_proof_digests ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/frame_proof_digests.txt)
foreach(proof IN LISTS pelmorin_proof_parts)
  string(REPLACE ":" ";" proof "${proof}")
  list(POP_FRONT proof name)
  add_test(NAME real_proof_${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/run_proof.sh ${pelmorin_proof_digests}
            $<TARGET_FILE:frame_proof> $<TARGET_FILE:frame_proof_reference> ${proof})
  # The longest of all under an emulator: started first.
  set_tests_properties(real_proof_${name} PROPERTIES PROCESSORS 2 TIMEOUT 600 COST 100
    ENVIRONMENT "PELMORIN_CHART_EMULATOR=${pelmorin_proof_emulator}")
endforeach()
