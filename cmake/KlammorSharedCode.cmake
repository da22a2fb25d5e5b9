# klammor_link_shared_code (target)
#
# Lets a test, benchmark or tool link the product's shared-code library. JUCE keeps the
# module include folders and the plug-in's definitions private to that library (linking
# the modules publicly would compile them a second time into every consumer), so they
# are re-exported here the same way JUCE does for its own plug-in wrapper targets.
function (klammor_link_shared_code target)
    target_include_directories (${target} PRIVATE
        $<TARGET_PROPERTY:KLAMMOR,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PRIVATE
        $<TARGET_PROPERTY:KLAMMOR,COMPILE_DEFINITIONS>)
    target_link_libraries (${target} PRIVATE KLAMMOR)

    if (TARGET KlammorAssets)
        target_link_libraries (${target} PRIVATE KlammorAssets)
    endif()
endfunction()
