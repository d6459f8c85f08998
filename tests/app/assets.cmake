# Tests of the window's pictures and the About and help tabs.
navareo_add_tests(about_tabs_tests QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/about_tabs_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pictures_test.cpp
  LIBS navareo_app_assets)
# The click tests record opened links with a small QObject (a slot for
# QDesktopServices::setUrlHandler), which needs moc.
set_target_properties(about_tabs_tests PROPERTIES AUTOMOC ON)
target_compile_definitions(about_tabs_tests PRIVATE NAVAREO_VERSION="${PROJECT_VERSION}")
