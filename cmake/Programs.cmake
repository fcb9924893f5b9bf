# Shipped programs of a Release build land in VORLANK_BIN_DIR (build/bin);
# other configurations keep theirs inside their own build folder.
function(vorlank_program target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
        "$<IF:$<CONFIG:Release>,${VORLANK_BIN_DIR},${CMAKE_BINARY_DIR}/bin/$<CONFIG>>")
endfunction()
