# quorvelle_qt_test(NAME SOURCES...): a Qt Test program run by CTest on the
# offscreen platform (its main, offscreen_main.h, also gives it settings of its own).
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
function(quorvelle_qt_test name)
    add_executable(${name} ${ARGN})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
    target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Widgets platform)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 60)
endfunction()
