# Installs the build into a fresh prefix and checks that every file the
# desktop needs is there, then builds the prefix's MIME database as a
# package installation would.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DAPPID=... -DSIZES="16;32" -P installtree.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(expected
  bin/flumo
  share/applications/${APPID}.desktop
  share/metainfo/${APPID}.metainfo.xml
  share/mime/packages/${APPID}.xml
  share/doc/flumo/copyright
  share/doc/flumo/changelog.Debian.gz
  share/man/man1/flumo.1.gz
  share/icons/hicolor/scalable/apps/${APPID}.svg
  share/icons/hicolor/scalable/mimetypes/application-x-flumo-world.svg)
foreach(size IN LISTS SIZES)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APPID}.png
                       share/icons/hicolor/${size}x${size}/mimetypes/application-x-flumo-world.png)
endforeach()
set(missing)
foreach(f IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${f})
    list(APPEND missing ${f})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()

execute_process(COMMAND update-mime-database ${PREFIX}/share/mime RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "update-mime-database failed: ${rc}")
endif()
