# Gives a library's users its own folder's headers and nothing else, so that an include of a
# header from a library it does not link fails to compile.
#
# dbupdate_export_headers(target [HEADERS name.h ...]) writes, for each header of the current
# source folder (or only those named), a forwarding header at the same relative path under
# the build tree's exports/<target>/, and makes that folder the target's public include path.
#
# A library outside gui/, app/ and tests/ also gets the Qt Widgets fence on its own include path,
# so that a Qt Widgets header included there fails to compile (Qt's include folders are shared,
# so linking only Qt Core would not stop it). Likewise every library but the engine's storage/
# and functions/ gets the SQLite fence, so that <sqlite3.h> included elsewhere fails to compile.
#
# The paths are taken from the source tree this file is in, not from the project that includes
# it, so that the Windows compile check (cmake/windows-check) gets the same headers.
get_filename_component(DBUPDATE_SOURCE_TREE ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
function(dbupdate_export_headers target)
    cmake_parse_arguments(PARSE_ARGV 1 export "" "" HEADERS)
    file(RELATIVE_PATH folder ${DBUPDATE_SOURCE_TREE} ${CMAKE_CURRENT_SOURCE_DIR})
    set(root ${PROJECT_BINARY_DIR}/exports/${target})
    if(export_HEADERS)
        list(TRANSFORM export_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE headers)
    else()
        file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    endif()
    set(written "")
    foreach(header IN LISTS headers)
        get_filename_component(name ${header} NAME)
        # file(CONFIGURE) rewrites only on change, so a reconfigure rebuilds nothing.
        file(CONFIGURE OUTPUT ${root}/${folder}/${name}
            CONTENT "#pragma once\n#include \"${header}\"\n")
        list(APPEND written ${root}/${folder}/${name})
    endforeach()
    file(GLOB stale ${root}/${folder}/*.h)
    foreach(forwarder IN LISTS stale)
        if(NOT forwarder IN_LIST written)
            file(REMOVE ${forwarder})
        endif()
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
        if(NOT folder MATCHES "^(gui|app|tests)(/|$)")
            target_include_directories(${target} BEFORE PRIVATE
                ${DBUPDATE_SOURCE_TREE}/cmake/fences/no-widgets)
        endif()
        if(NOT folder MATCHES "^(embedded/storage|embedded/functions|tests)(/|$)")
            target_include_directories(${target} BEFORE PRIVATE
                ${DBUPDATE_SOURCE_TREE}/cmake/fences/no-sqlite)
        endif()
    endif()
endfunction()
