# Applies to every target, the third-party objects included, so that the
# sanitizer runtimes see consistent instrumentation.
if(QH_SANITIZE)
    add_compile_options(-fsanitize=${QH_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${QH_SANITIZE})
endif()
# Fuzzing instruments every object for coverage; only the fuzz targets link
# libFuzzer's main.
if(QH_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
