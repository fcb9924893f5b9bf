# GoogleTest for both builds: the host's packaged library on Linux, Debian's
# sources built with the cross compiler for Windows.
if(WIN32)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    # Its sources are not ours to hold to the project's warnings.
    foreach(library gtest gtest_main gmock gmock_main)
        target_compile_options(${library} PRIVATE -w)
    endforeach()
    set(VORLANK_GTEST_LIBS gtest gmock gtest_main)
else()
    find_package(GTest REQUIRED)
    set(VORLANK_GTEST_LIBS GTest::gtest GTest::gmock GTest::gtest_main)
endif()
include(GoogleTest)

# Source folder as the test programs see it (Wine finds the host's files on Z:).
if(WIN32)
    set(VORLANK_SOURCE_FOR_TESTS "Z:${PROJECT_SOURCE_DIR}")
else()
    set(VORLANK_SOURCE_FOR_TESTS "${PROJECT_SOURCE_DIR}")
endif()

# vorlank_gtest(NAME SOURCES ... LIBRARIES ... [LABELS ...])
function(vorlank_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} vorlank_source_tree ${VORLANK_GTEST_LIBS})
    target_compile_definitions(${name} PRIVATE VORLANK_SOURCE_DIR="${VORLANK_SOURCE_FOR_TESTS}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
