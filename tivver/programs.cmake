# The four engine programs: one entry compiled with two switches each.
add_subdirectory(app)

# tivver_program(name LIVE_DRAWINGS <0|1> LEVEL <modern|legacy>)
function(tivver_program name)
  cmake_parse_arguments(ARG "" "LIVE_DRAWINGS;LEVEL" "" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${name} PRIVATE tivver_app_${ARG_LEVEL})
  if(ARG_LEVEL STREQUAL "legacy")
    set(legacy 1)
  else()
    set(legacy 0)
  endif()
  target_compile_definitions(${name} PRIVATE
    TIVVER_LIVE_DRAWINGS=${ARG_LIVE_DRAWINGS} TIVVER_LEGACY_LEVEL=${legacy})
  brennholt_warnings(${name})
endfunction()

if(BRENNHOLT_TIVVER_MODERN)
  tivver_program(tivver_match LIVE_DRAWINGS 0 LEVEL modern)
  tivver_program(tivver_live_match LIVE_DRAWINGS 1 LEVEL modern)
endif()
tivver_program(tivver_legacy_match LIVE_DRAWINGS 0 LEVEL legacy)
tivver_program(tivver_legacy_live_match LIVE_DRAWINGS 1 LEVEL legacy)
