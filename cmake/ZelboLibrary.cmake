# zelbo_library(<folder> <link libs...>)
# Builds every .cpp/.h/.ui/.qrc below <folder> (but main.cpp) into the static
# library zelbo_<folder>. New files are picked up without editing CMake.
function(zelbo_library folder)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h
         ${CMAKE_SOURCE_DIR}/${folder}/*.ui ${CMAKE_SOURCE_DIR}/${folder}/*.qrc)
    list(FILTER srcs EXCLUDE REGEX "/${folder}/main\\.cpp$")
    if(NOT srcs)
        set(srcs ${CMAKE_BINARY_DIR}/empty_${folder}.cpp)
        # Written only when it changes: a rewrite at every configure would
        # rebuild the library and relink every program.
        file(CONFIGURE OUTPUT ${srcs} CONTENT "// no sources yet\n")
    endif()
    add_library(zelbo_${folder} STATIC ${srcs})
    target_link_libraries(zelbo_${folder} PUBLIC zelbo_options ${ARGN})
endfunction()
