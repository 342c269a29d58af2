# Service addresses, the tracking id and trust anchors are build settings;
# they reach the code through a generated header.
set(QH_USERLOG_ORIGIN "https://userlog.quornhaven.com" CACHE STRING "Origin of the user-log service")
set(QH_WEBSITE_ORIGIN "http://www.quornhaven.com" CACHE STRING "Origin of the maker's web site (discovery file)")
set(QH_GEO_URL "https://geo.quornhaven.com/json" CACHE STRING "Address of the geolocation service")
set(QH_COLLECT_URL "https://analytics.quornhaven.com/collect" CACHE STRING "Address of the analytics collector")
set(QH_TRACKING_ID "UA-10000000-1" CACHE STRING "Analytics property identifier")
set(QH_EXCEPTION_URL "https://report.quornhaven.com/api/exception/send" CACHE STRING "Address of the exception-report endpoint")
set(QH_TRUST_ANCHORS "" CACHE STRING "PEM file of extra trusted roots for code signatures")
set(QH_SIGNER_PIN "" CACHE STRING "SHA-256 (hex) of the only accepted signer certificate; empty accepts any")
set(QH_REGISTRY_DIR "" CACHE STRING "Folder holding both registry stores; empty uses the standard places")
set(QH_LOCK_DIR "" CACHE STRING "Folder of the single-instance and installer locks; empty uses the user's own lock folder")
set(QH_TLS_EXTRA_CA "" CACHE STRING "PEM file of certificate authorities trusted for every HTTPS transfer besides the system store; empty for none")

set(QH_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
if(QH_ALLOW_ENV_SETTINGS)
    set(QH_ALLOW_ENV_SETTINGS_VALUE true)
else()
    set(QH_ALLOW_ENV_SETTINGS_VALUE false)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/settings_defaults.h.in
               ${QH_GENERATED_DIR}/base/settings_defaults.h @ONLY)
