# Shipped programs of a Release build land in VORLANK_BIN_DIR (build/bin);
# other configurations keep theirs inside their own build folder.
function(vorlank_program target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
        "$<IF:$<CONFIG:Release>,${VORLANK_BIN_DIR},${CMAKE_BINARY_DIR}/bin/$<CONFIG>>")
    # The Linux programs carry their own C++ runtime: binding the shared
    # libstdc++ at start-up costs more than a small scan itself.
    if(NOT WIN32 AND NOT VORLANK_SANITIZE AND NOT VORLANK_FUZZ)
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
endfunction()
