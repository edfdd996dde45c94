# Embeds the PNG files of this folder into sms_ui (see embed.cmake and pictures.h).
# The PNGs are drawn by scripts/make-pictures and committed; the build only embeds them.
file(GLOB sms_ui_pictures CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.png)
set(sms_ui_pictures_cpp ${CMAKE_CURRENT_BINARY_DIR}/pictures_data.cpp)
add_custom_command(
  OUTPUT ${sms_ui_pictures_cpp}
  COMMAND ${CMAKE_COMMAND} -DPICTURE_DIR=${CMAKE_CURRENT_LIST_DIR} -DOUT=${sms_ui_pictures_cpp}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed.cmake
  DEPENDS ${sms_ui_pictures} ${CMAKE_CURRENT_LIST_DIR}/embed.cmake
  COMMENT "Embedding built-in pictures"
  VERBATIM)
target_sources(sms_ui PRIVATE ${sms_ui_pictures_cpp})
