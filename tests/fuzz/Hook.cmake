# Included after project() when the top-level CMakeLists.txt does not add tests/fuzz itself
# (CMAKE_PROJECT_INCLUDE, set by scripts/fuzz): instruments the whole tree for fuzzing and includes
# Fuzzers.cmake once the rest of the tree is configured.
get_property(tarvok_fuzz_hooked GLOBAL PROPERTY TARVOK_FUZZ_HOOKED)
if(tarvok_fuzz_hooked)
    return()
endif()
set_property(GLOBAL PROPERTY TARVOK_FUZZ_HOOKED ON)
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${CMAKE_SOURCE_DIR}/tests/fuzz/Fuzzers.cmake)
