# The numbers refuse to be compiled with fast maths: with each such flag, the
# compiler stops on the one line that says why.
foreach(flag -ffast-math -ffinite-math-only)
  add_test(NAME fast_maths_refused${flag}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only ${flag}
            -I ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/platform/numbers.cpp)
  set_tests_properties(fast_maths_refused${flag} PROPERTIES
    PASS_REGULAR_EXPRESSION "pelmorin chart needs exact IEEE arithmetic")
endforeach()
