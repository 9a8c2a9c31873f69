# cmake -DPACKAGE_DIR=... -DSTAGE_DIR=... -P stage_package.cmake
# The page's file system at start: the package's data files as they are,
# and in place of each program file a short note (the programs themselves
# are in the module; the menu and the installer only look whether a
# program's file is there and not empty). The package's other native
# binaries (the window's module, the tools) have no use in a page.
file(REMOVE_RECURSE ${STAGE_DIR})
file(MAKE_DIRECTORY ${STAGE_DIR})
file(GLOB entries RELATIVE ${PACKAGE_DIR} ${PACKAGE_DIR}/*)
foreach(entry ${entries})
  file(READ ${PACKAGE_DIR}/${entry} magic LIMIT 4 HEX)
  if(entry MATCHES "\\.[Ee][Xx][Ee]$")
    file(WRITE ${STAGE_DIR}/${entry} "${entry}: this program is part of the page's module.\r\n")
  elseif(magic STREQUAL "7f454c46")
    continue()
  else()
    file(COPY ${PACKAGE_DIR}/${entry} DESTINATION ${STAGE_DIR})
  endif()
endforeach()
