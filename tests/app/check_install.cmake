# Installs the build tree with a staging folder (DESTDIR) and checks what lands where: the
# programs, help.chm in the data folder, vantorel-cli's manual page and bash completion, the desktop
# entry naming the final executable path (not the staging one), the hicolor icons in the sizes
# their folders promise, and the metadata.
#   cmake -DBUILD=<build dir> -DSTAGE=<empty folder> -P check_install.cmake
# A blank in the prefix: the desktop entry must quote the executable in Exec.
set(prefix "/opt/vantorel test")
file(REMOVE_RECURSE ${STAGE})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD} --prefix "${prefix}"
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(root "${STAGE}${prefix}")

foreach(file bin/vantorel bin/vantorel-cli bin/vantorel-cli-page share/vantorel-pro/help.chm
    share/man/man1/vantorel-cli.1 share/bash-completion/completions/vantorel-cli
    share/applications/example.vantorel.VantorelPro.desktop
    share/metainfo/example.vantorel.VantorelPro.metainfo.xml
    share/icons/hicolor/scalable/apps/vantorel-pro.svg)
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

file(STRINGS "${root}/share/applications/example.vantorel.VantorelPro.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=Vantorel Pro" "Exec=\"${prefix}/bin/vantorel\""
    "TryExec=${prefix}/bin/vantorel" "Icon=vantorel-pro" "Terminal=false" "StartupWMClass=vantorel")
  list(FIND entry "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks \"${line}\": ${entry}")
  endif()
endforeach()

# The desktop's own validators accept both files.
find_program(desktop_validate desktop-file-validate REQUIRED)
execute_process(COMMAND ${desktop_validate} "${root}/share/applications/example.vantorel.VantorelPro.desktop"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
find_program(appstream_validate appstreamcli REQUIRED)
execute_process(COMMAND ${appstream_validate} validate --no-net
    "${root}/share/metainfo/example.vantorel.VantorelPro.metainfo.xml"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()

# The manual page formats without a warning.
find_program(groff groff REQUIRED)
execute_process(COMMAND ${groff} -man -Tutf8 -ww -z "${root}/share/man/man1/vantorel-cli.1"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "groff: ${out}")
endif()

foreach(size 16 24 32 48 64 128 256)
  set(icon "${root}/share/icons/hicolor/${size}x${size}/apps/vantorel-pro.png")
  if(NOT EXISTS "${icon}")
    message(FATAL_ERROR "no ${size}x${size} icon")
  endif()
  # PNG: 8-byte signature, IHDR length and type, then width and height as 32-bit big-endian.
  file(READ "${icon}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 8 width)
  string(SUBSTRING "${header}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "icon ${size}x${size} is ${width}x${height} (${signature})")
  endif()
endforeach()
file(REMOVE_RECURSE ${STAGE})
