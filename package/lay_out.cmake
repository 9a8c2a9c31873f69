cmake_minimum_required(VERSION 3.25)
# cmake -DPACKAGE_DIR=dir -DFILES=a;b;c -P lay_out.cmake
# Makes PACKAGE_DIR hold exactly FILES (by their names): copies what is new
# or changed, removes everything else.
file(MAKE_DIRECTORY ${PACKAGE_DIR})
set(wanted)
foreach(file ${FILES})
  get_filename_component(name ${file} NAME)
  list(APPEND wanted ${name})
  file(COPY_FILE ${file} ${PACKAGE_DIR}/${name} ONLY_IF_DIFFERENT)
endforeach()
file(GLOB present RELATIVE ${PACKAGE_DIR} ${PACKAGE_DIR}/*)
foreach(name ${present})
  if(NOT name IN_LIST wanted)
    file(REMOVE_RECURSE ${PACKAGE_DIR}/${name})
  endif()
endforeach()
