# Applies TESSARY_SANITIZE to every target built after this point.
if(TESSARY_SANITIZE)
  add_compile_options(-fsanitize=${TESSARY_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TESSARY_SANITIZE})
endif()

# In the fuzz build every library layer carries libFuzzer's coverage
# instrumentation, so that a fuzzer is guided by the code it drives, whichever
# layer that code lives in. The fuzzer executables add the runtime itself
# (-fsanitize=fuzzer, fuzz/CMakeLists.txt).
if(TESSARY_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
