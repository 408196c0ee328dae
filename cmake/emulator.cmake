# Programs of a cross build that start other built programs (the tests of
# the whole program, the real-terminal tests, the process benchmark) run
# them through the emulator CMake runs the tests with; tests/built_program.h
# reads it as VELQ_EMULATOR, a list of C string literals.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(_velq_words ${CMAKE_CROSSCOMPILING_EMULATOR})
  list(TRANSFORM _velq_words REPLACE "([\\\\\"])" "\\\\\\1")
  list(TRANSFORM _velq_words PREPEND "\"")
  list(TRANSFORM _velq_words APPEND "\"")
  list(JOIN _velq_words "," _velq_emulator)
  add_compile_definitions(VELQ_EMULATOR=${_velq_emulator})
endif()
