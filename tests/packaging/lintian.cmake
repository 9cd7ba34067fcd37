# Builds the Debian package from the build tree into a scratch folder and
# has Debian's checker look at it: any error or warning fails.
#   cmake -DBUILD_DIR=... -DOUT=... -DCPACK=... -DLINTIAN=... -P lintian.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUT}
                WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE log
                ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${rc}\n${log}")
endif()
file(GLOB debs ${OUT}/*.deb)
list(LENGTH debs count)
if(count EQUAL 0)
  message(FATAL_ERROR "cpack made no .deb in ${OUT}:\n${log}")
endif()
foreach(deb IN LISTS debs)
  execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${deb}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE tags ERROR_VARIABLE err)
  message(STATUS "lintian ${deb}:\n${tags}")
  # Tags are "E: package: tag ..." and "W: ..."; anything else (info) passes.
  if(NOT rc EQUAL 0 OR tags MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "lintian found errors or warnings in ${deb} (${rc}):\n${tags}${err}")
  endif()
endforeach()
