# What `cmake --install` puts in place and what CPack packs into the .deb:
# the programs, the panel's desktop entry, icons and AppStream data, man pages
# and the data folder for the reference preset files.

# The programs. A new one (km730s-bridge from bridge/) joins this list.
set(KM730S_PROGRAMS km730s-ctl km730s-sim)
foreach(program km730s-panel km730s-bridge)
  if(TARGET ${program})
    list(APPEND KM730S_PROGRAMS ${program})
  endif()
endforeach()
install(TARGETS ${KM730S_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The data folder the programs read 4.dat to 10.dat from (KM730S_DATA_DIR).
install(FILES ${CMAKE_SOURCE_DIR}/data/README DESTINATION ${CMAKE_INSTALL_DATADIR}/km730s)

# Man pages from each command-line program's --help and --version.
find_program(KM730S_HELP2MAN help2man)
set(KM730S_MAN_PAGES km730s-ctl "control a KM730S receiver from the command line"
                     km730s-sim "a simulated KM730S receiver on a loopback address")
if(KM730S_HELP2MAN)
  set(man_files)
  while(KM730S_MAN_PAGES)
    list(POP_FRONT KM730S_MAN_PAGES program summary)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${KM730S_HELP2MAN} --no-info --no-discard-stderr --name=${summary} --output=${page} $<TARGET_FILE:${program}>
      DEPENDS ${program} VERBATIM)
    list(APPEND man_files ${page})
  endwhile()
  add_custom_target(km730s_man_pages ALL DEPENDS ${man_files})
  install(FILES ${man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no man pages")
endif()

if(TARGET km730s-panel)
  set(KM730S_APP_ID org.km730s.panel)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/${KM730S_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${KM730S_APP_ID}.metainfo.xml
    ${CMAKE_BINARY_DIR}/packaging/${KM730S_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${KM730S_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The icon: the skin's SVG as it is, and PNG sizes drawn from it.
  set(icon_svg ${CMAKE_SOURCE_DIR}/resources/skin/128-icon-app.svg)
  set(icon_root ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${icon_svg} DESTINATION ${icon_root}/scalable/apps RENAME ${KM730S_APP_ID}.svg)
  find_program(KM730S_RSVG rsvg-convert)
  if(KM730S_RSVG)
    set(icon_files)
    foreach(size 16 32 48 64 128 256)
      set(png ${CMAKE_BINARY_DIR}/icons/${size}/${KM730S_APP_ID}.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
        COMMAND ${KM730S_RSVG} --width=${size} --height=${size} --output=${png} ${icon_svg}
        DEPENDS ${icon_svg} VERBATIM)
      list(APPEND icon_files ${png})
      install(FILES ${png} DESTINATION ${icon_root}/${size}x${size}/apps)
    endforeach()
    add_custom_target(km730s_icons ALL DEPENDS ${icon_files})
  else()
    message(STATUS "rsvg-convert not found: the icon is installed as SVG only")
  endif()
endif()

# cpack (in the build folder) builds km730s_VERSION_ARCH.deb. The package keeps
# the install prefix the programs were built for, so the data folder they look
# in is the one it fills: configure with -DCMAKE_INSTALL_PREFIX=/usr for a
# distribution's layout.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME km730s)
set(CPACK_PACKAGE_VENDOR "KM730S project")
set(CPACK_PACKAGE_CONTACT "KM730S developers <km730s@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control panel, simulator and command-line tool of the KM730S receiver")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
