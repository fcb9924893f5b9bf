# The layers of the code, enforced by the build: each folder is a library
# that links only what lies below it, and compiles against a view of the
# source tree that holds just its own folder and the folders below it. An
# include of a folder above (descriptors including scan/) or beside it is
# then a missing file, and the build fails.
#
#   platform API (platform/*.h) < model < lookup < usbhost < descriptors < scan
#   platform API < platform/common < simulated < recording; < linux; < win32
#   lookup, platform/common < descriptors/decoding
#
# Everything else (shell/, tests/, fuzz/, bench/) sees the whole tree.

set(VORLANK_LAYER_VIEWS "${CMAKE_BINARY_DIR}/layers")

# The platform API: the headers at the top of platform/, not its tables.
file(GLOB VORLANK_PLATFORM_API_HEADERS CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}/platform"
     "${PROJECT_SOURCE_DIR}/platform/*.h")

# vorlank_layer(TARGET FOLDER folder SOURCES ... [BELOW layer ...] [LIBRARIES ...])
# FOLDER: the source folder the layer is ("model", "platform/linux", or
# "platform" for the API itself); BELOW: the layers it builds on.
function(vorlank_layer target)
    cmake_parse_arguments(LAYER "" "FOLDER" "SOURCES;BELOW;LIBRARIES" ${ARGN})
    add_library(${target} STATIC ${LAYER_SOURCES})
    target_link_libraries(${target} PUBLIC ${LAYER_BELOW} ${LAYER_LIBRARIES})

    set(folders ${LAYER_FOLDER})
    foreach(below ${LAYER_BELOW})
        get_target_property(belowFolders ${below} VORLANK_LAYER_FOLDERS)
        list(APPEND folders ${belowFolders})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set_target_properties(${target} PROPERTIES VORLANK_LAYER_FOLDERS "${folders}")

    set(view "${VORLANK_LAYER_VIEWS}/${target}")
    file(REMOVE_RECURSE "${view}")
    file(MAKE_DIRECTORY "${view}/platform")
    foreach(folder ${folders})
        if(folder STREQUAL "platform")
            foreach(header ${VORLANK_PLATFORM_API_HEADERS})
                file(CREATE_LINK "${PROJECT_SOURCE_DIR}/platform/${header}" "${view}/platform/${header}" SYMBOLIC)
            endforeach()
        else()
            get_filename_component(parent "${view}/${folder}" DIRECTORY)
            file(MAKE_DIRECTORY "${parent}")
            file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${view}/${folder}" SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} PRIVATE "${view}")
endfunction()

# What the front ends, tests, fuzz targets and benchmarks compile against.
add_library(vorlank_source_tree INTERFACE)
target_include_directories(vorlank_source_tree INTERFACE "${PROJECT_SOURCE_DIR}")
