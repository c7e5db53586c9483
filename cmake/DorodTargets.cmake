# Sources are picked up by folder so that adding a file pair needs no edit here.
function(dorod_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
         "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# In the ThreadSanitizer build every program carries tests/support/tsan.supp, so a plain ctest
# or a test program run by hand applies the suppressions without TSAN_OPTIONS.
# Qt, glog and the image libraries are not built with ThreadSanitizer: it cannot see their locks
# and, of their memory accesses, sees only those made through the C library (memcpy, malloc,
# free). Those are left out (ignore_noninstrumented_modules); every access of the program's own
# code, inlined Qt templates included, is still checked.
function(dorod_add_tsan_suppressions target)
  if(NOT DOROD_TSAN)
    return()
  endif()
  set(supp ${PROJECT_SOURCE_DIR}/tests/support/tsan.supp)
  set(generated ${PROJECT_BINARY_DIR}/generated/tsan_suppressions.cpp)
  if(NOT EXISTS ${generated} OR ${supp} IS_NEWER_THAN ${generated} OR ${CMAKE_CURRENT_FUNCTION_LIST_FILE} IS_NEWER_THAN ${generated})
    file(READ ${supp} text)
    file(WRITE ${generated}
         "extern \"C\" const char* __tsan_default_suppressions() {\n  return R\"supp(${text})supp\";\n}\n"
         "extern \"C\" const char* __tsan_default_options() {\n  return \"ignore_noninstrumented_modules=1\";\n}\n")
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${supp})
  target_sources(${target} PRIVATE ${generated})
endfunction()
