# Warnings and include paths shared by every target built from our own sources.
function(qh_project_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(QH_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()
