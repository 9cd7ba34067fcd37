# Writes the flumo(1) manual page from the program's own --help, so the two
# never disagree: the usage lines become the synopsis, the line after them
# the description, and every "Options:" / "Arguments:" entry a tagged
# paragraph. The page is gzipped without a time stamp, as Debian wants it.
#   cmake -DFLUMO=<program> -DOUT=<flumo.1.gz> -DVERSION=1.2.1 -DDATE=2026-12-22
#         -DSUMMARY="..." -DGZIP=<gzip> -P manpage.cmake
execute_process(COMMAND ${FLUMO} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FLUMO} --help failed: ${rc}")
endif()

# Text as roff reads it: backslashes and minus signs escaped, no line taken
# for a request.
function(roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" lines "${help}")

set(synopsis "")
set(description "")
set(sections "")
set(section "")
set(item_tag "")
set(item_text "")
macro(flush_item)
  if(NOT item_tag STREQUAL "")
    roff(tag "${item_tag}")
    roff(body "${item_text}")
    string(APPEND sections ".TP\n.B ${tag}\n${body}\n")
  endif()
  set(item_tag "")
  set(item_text "")
endmacro()

foreach(line IN LISTS lines)
  # One test per if(): a second MATCHES in the same condition clears the
  # first one's CMAKE_MATCH_1.
  set(usage "")
  if(line MATCHES "^Usage: flumo (.*)$")
    set(usage "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^       flumo (.*)$")
    set(usage "${CMAKE_MATCH_1}")
  endif()
  if(NOT usage STREQUAL "")
    roff(args "${usage}")
    string(APPEND synopsis ".B flumo\n${args}\n.br\n")
  elseif(line MATCHES "^([A-Z][a-z]+):$")
    flush_item()
    string(TOUPPER "${CMAKE_MATCH_1}" section)
    string(APPEND sections ".SH ${section}\n")
  elseif(section STREQUAL "" AND NOT line STREQUAL "")
    roff(text "${line}")
    string(APPEND description "${text}\n")
  elseif(line MATCHES "^  ([^ ].*[^ ])   *([^ ].*)$")
    flush_item()
    set(item_tag "${CMAKE_MATCH_1}")
    set(item_text "${CMAKE_MATCH_2}")
  elseif(line MATCHES "^      +([^ ].*)$" AND NOT item_tag STREQUAL "")
    string(APPEND item_text " ${CMAKE_MATCH_1}")
  endif()
endforeach()
flush_item()
if(synopsis STREQUAL "" OR description STREQUAL "" OR sections STREQUAL "")
  message(FATAL_ERROR "${FLUMO} --help has no usage, description or options:\n${help}")
endif()

roff(summary "${SUMMARY}")
set(page ".TH FLUMO 1 \"${DATE}\" \"Flumo! ${VERSION}\" \"User Commands\"
.SH NAME
flumo \\- ${summary}
.SH SYNOPSIS
${synopsis}.SH DESCRIPTION
${description}${sections}")

get_filename_component(dir "${OUT}" DIRECTORY)
get_filename_component(name "${OUT}" NAME_WE)
set(plain "${dir}/${name}.1")
file(WRITE "${plain}" "${page}")
execute_process(COMMAND ${GZIP} -9nf "${plain}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed: ${rc}")
endif()
