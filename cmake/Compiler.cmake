# Warnings are errors on both compilers.
add_compile_options(-Wall -Wextra -Werror -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast)
# GCC 12 reports std::string concatenation at -O2 and above as overlapping
# memcpy (its bug 105329): a false alarm on correct code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()

if(VORLANK_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(VORLANK_FUZZ)
    # Every library carries libFuzzer's coverage hooks; the targets link libFuzzer itself.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
    # One self-contained executable: no libstdc++, libgcc or winpthread DLL beside it.
    add_link_options(-static)
endif()

# nlohmann-json is header-only; the cross build must not see all of the
# host's /usr/include, so it gets a folder holding just that library.
set(VORLANK_JSON_INCLUDE "${CMAKE_BINARY_DIR}/json-include")
if(NOT EXISTS "${VORLANK_JSON_INCLUDE}/nlohmann")
    if(NOT EXISTS /usr/include/nlohmann/json.hpp)
        message(FATAL_ERROR "nlohmann-json is missing: install nlohmann-json3-dev")
    endif()
    file(MAKE_DIRECTORY "${VORLANK_JSON_INCLUDE}")
    file(CREATE_LINK /usr/include/nlohmann "${VORLANK_JSON_INCLUDE}/nlohmann" SYMBOLIC)
endif()
add_library(vorlank_json INTERFACE)
target_include_directories(vorlank_json SYSTEM INTERFACE "${VORLANK_JSON_INCLUDE}")
