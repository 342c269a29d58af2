# cmake -DNM=... -DLIBRARY=... -P check_exports.cmake
# Fails unless the library's dynamic symbol table defines exactly the four
# C entry points.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    list(APPEND names "${name}")
endforeach()
list(SORT names)
if(NOT names STREQUAL "CreateExportObj;DestroyExportObj;NSISLog;ShareProxyServices")
    message(FATAL_ERROR "unexpected exports: ${names}")
endif()
