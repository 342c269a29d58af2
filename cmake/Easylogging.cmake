# easylogging++ ships its implementation as a source file; it is compiled once
# here and every user links this target to get the same feature defines.
set(QH_EASYLOGGING_SOURCE /usr/include/easylogging++.cc)
if(NOT EXISTS ${QH_EASYLOGGING_SOURCE})
    message(FATAL_ERROR "easylogging++ not found; run scripts/setup.sh")
endif()
add_library(qh_easylogging STATIC ${QH_EASYLOGGING_SOURCE})
target_compile_definitions(qh_easylogging PUBLIC
    ELPP_THREAD_SAFE
    ELPP_NO_DEFAULT_LOG_FILE
    ELPP_FEATURE_CRASH_LOG
    ELPP_NO_CHECK_MACROS
    AUTO_INITIALIZE_EASYLOGGINGPP)
set_target_properties(qh_easylogging PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options(qh_easylogging PRIVATE -w)
find_package(Threads REQUIRED)
target_link_libraries(qh_easylogging PUBLIC Threads::Threads)
