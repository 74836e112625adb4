# vexo_add_module(<target> <folder> <link libraries...>)
# A static library of every .cpp/.h/.ui under <folder> (app/main excluded).
function(vexo_add_module target folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${folder}/*.cpp
    ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/app/main/")
  # The web engine is a module of its own, loaded at the first web page.
  list(FILTER srcs EXCLUDE REGEX "/platform/webengine/")
  file(GLOB layouts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/layouts/*.ui)
  add_library(${target} STATIC ${srcs})
  # uic needs to see the layouts of this module only when a source includes ui_<Class>.h;
  # AUTOUIC finds them through AUTOUIC_SEARCH_PATHS.
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARGN})
  set_target_properties(${target} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/resources/layouts)
endfunction()
