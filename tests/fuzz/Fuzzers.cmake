# libFuzzer targets, built with clang when TARVOK_FUZZ is on (scripts/fuzz configures such a build of its
# own). The whole tree is then compiled with -fsanitize=fuzzer-no-link,address,undefined, so the engine code
# under test is instrumented; each target adds libFuzzer's main. fuzz_seeds writes the binary seed inputs
# from the tests' fixtures; the text seeds are in corpus/. fuzzers.txt in the build folder lists the targets
# for scripts/fuzz.
set(TARVOK_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz targets need clang: configure with CC=clang CXX=clang++ (scripts/fuzz does)")
endif()

set(TARVOK_FUZZERS "")
function(tarvok_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    list(TRANSFORM F_SOURCES PREPEND ${TARVOK_FUZZ_DIR}/)
    add_executable(${name} ${F_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(TARVOK_FUZZERS ${TARVOK_FUZZERS} ${name} PARENT_SCOPE)
endfunction()

# --- Engine: resource loaders, the settings file, the command line ---
tarvok_fuzzer(fuzz_settings SOURCES fuzz_settings.cpp LIBS tarvok_core)
tarvok_fuzzer(fuzz_command_line SOURCES fuzz_command_line.cpp LIBS tarvok_core)
tarvok_fuzzer(fuzz_png SOURCES fuzz_png.cpp LIBS tarvok_res)
tarvok_fuzzer(fuzz_gltf SOURCES fuzz_gltf.cpp LIBS tarvok_res)
tarvok_fuzzer(fuzz_material SOURCES fuzz_material.cpp LIBS tarvok_res)
tarvok_fuzzer(fuzz_shader SOURCES fuzz_shader.cpp LIBS tarvok_render)
tarvok_fuzzer(fuzz_wav SOURCES fuzz_wav.cpp LIBS tarvok_audio)
tarvok_fuzzer(fuzz_ogg SOURCES fuzz_ogg.cpp LIBS tarvok_audio)

# --- Game ---
# Targets that feed the game link tarvok_game, with their text seeds in corpus/<name>/: server messages into
# the real dispatcher followed by a few frames, and the game's own command line.
tarvok_fuzzer(fuzz_mensajes SOURCES fuzz_mensajes.cpp LIBS tarvok_game)
tarvok_fuzzer(fuzz_linea_juego SOURCES fuzz_linea_juego.cpp LIBS tarvok_game)

add_executable(fuzz_seeds ${TARVOK_FUZZ_DIR}/fuzz_seeds.cpp ${CMAKE_SOURCE_DIR}/tests/platform/audio/ogg_fixture.cpp)
target_include_directories(fuzz_seeds PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(fuzz_seeds PRIVATE tarvok_core)

add_custom_target(fuzzers DEPENDS ${TARVOK_FUZZERS} fuzz_seeds)
list(JOIN TARVOK_FUZZERS "\n" TARVOK_FUZZER_LINES)
file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "${TARVOK_FUZZER_LINES}\n")
