# The crash campaign of text saves: built with the benchmarks, run by `./uvak soak`, not by `./uvak bench`.
add_executable(save_soak save_soak.cc)
target_link_libraries(save_soak PRIVATE uvak_base uvak_textio nlohmann_json::nlohmann_json Threads::Threads uvak_test_support)
target_include_directories(save_soak PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(save_soak PRIVATE UVAK_HEADLESS_PATH="$<TARGET_FILE:uvaktext-headless>")
add_dependencies(save_soak uvaktext-headless)
set_target_properties(save_soak PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
