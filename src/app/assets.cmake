# The window's pictures and the "About" and "help !" tabs: navareo_app_assets.
# Included from src/app/CMakeLists.txt, so paths are relative to src/app.

set(NAVAREO_WEB_ADDRESS "https://navareo.example.org/" CACHE STRING
  "Web page address shown and opened by the link on the About tab")
set(NAVAREO_MAIL_ADDRESS "navareo@example.org" CACHE STRING
  "Mail address shown and opened by the mail link on the About tab")
set(NAVAREO_NOTICE "free software, made by the Navareo developers" CACHE STRING
  "Maker's notice, the second line of the About tab's title")

# Draws the pictures kept in resources/. Not part of the normal build's output:
# run it by hand after changing a drawing, e.g.
#   cmake --build build --target make_pictures && build/src/app/make_pictures src/app/resources
add_executable(make_pictures EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/resources/make_pictures.cpp)
target_link_libraries(make_pictures PRIVATE Qt6::Gui)

qt_add_resources(navareo_app_assets_qrc ${CMAKE_CURRENT_LIST_DIR}/resources/pictures.qrc)
add_library(navareo_app_assets STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/about_tabs.cpp
  ${navareo_app_assets_qrc})
target_include_directories(navareo_app_assets PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(navareo_app_assets PUBLIC navareo_controls Qt6::Widgets Qt6::Gui)
target_compile_definitions(navareo_app_assets PRIVATE
  "NAVAREO_WEB_ADDRESS=\"${NAVAREO_WEB_ADDRESS}\""
  "NAVAREO_MAIL_ADDRESS=\"${NAVAREO_MAIL_ADDRESS}\""
  "NAVAREO_NOTICE=\"${NAVAREO_NOTICE}\"")

# A window showing the two tabs and every picture, for looking at them:
#   about_preview about | help | pictures
add_executable(about_preview EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/resources/about_preview.cpp)
target_link_libraries(about_preview PRIVATE navareo_app_assets)
