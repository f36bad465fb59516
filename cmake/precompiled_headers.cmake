# Precompiled headers, to cut the build's time spent parsing the same headers
# in every file: GoogleTest and the standard library in every test, Qt Widgets
# in every window.
#
# Each header set is compiled once per build folder, in a small object library
# of its own, and every target whose compile flags match reuses it
# (REUSE_FROM). GCC loads a precompiled header only when it was made with the
# same code-model flags (-fPIC or -fPIE) and every macro it was made with is
# defined alike; otherwise it warns (-Winvalid-pch, which CMake adds) and reads
# the header's text instead, so a mismatch costs time, never correctness. Hence
# three sets: GoogleTest for programs without Qt (-fPIE), GoogleTest for
# programs with Qt (whose interface adds -fPIC and QT_CORE_LIB), and Qt
# Widgets (always -fPIC).
#
# quorvelle_precompile_headers() runs after every folder is added and picks
# the targets by what they link: new tests and windows get a header set
# without anything to add. -DQUORVELLE_PCH=OFF builds without them.

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(quorvelle_pch_default ON)
else()
    # clang refuses, rather than skips, a precompiled header made with other
    # macros, so headers are not shared across targets there.
    set(quorvelle_pch_default OFF)
endif()
option(QUORVELLE_PCH "Precompile the headers the tests and the windows share (GCC)"
       ${quorvelle_pch_default})

set(quorvelle_pch_std
    <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <random>
    <set> <sstream> <string> <thread> <utility> <vector>)

set(quorvelle_pch_gtest <gtest/gtest.h> ${quorvelle_pch_std})

set(quorvelle_pch_widgets
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox>
    <QDir> <QFileInfo> <QGridLayout> <QHBoxLayout> <QImage> <QKeyEvent> <QLabel>
    <QLineEdit> <QMouseEvent> <QPainter> <QPixmap> <QPushButton> <QString>
    <QStringList> <QTimer> <QVBoxLayout> <QWidget>
    ${quorvelle_pch_std})

# The targets `tgt` takes usage requirements from (compile definitions and
# options): its own link libraries and, through them, their interface link
# libraries, not those a static library links only for itself.
function(quorvelle_usage_closure tgt out)
    set(seen "")
    get_target_property(todo ${tgt} LINK_LIBRARIES)
    if(NOT todo)
        set(todo "")
    endif()
    while(todo)
        list(POP_FRONT todo item)
        if(item MATCHES "^\\$<LINK_ONLY:" OR item MATCHES "^\\$<")
            continue()
        endif()
        if(NOT TARGET ${item} OR item IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${item})
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
            list(APPEND todo ${aliased})
        endif()
        get_target_property(deps ${item} INTERFACE_LINK_LIBRARIES)
        if(deps)
            list(APPEND todo ${deps})
        endif()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(quorvelle_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        quorvelle_collect_targets(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(quorvelle_pch_donor name pic)
    set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    if(NOT EXISTS ${source})
        file(WRITE ${source} "// Only here to make the precompiled header.\n")
    endif()
    add_library(${name} OBJECT ${source})
    if(NOT pic)
        # As the programs are compiled.
        set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        target_compile_options(${name} PRIVATE -fPIE)
    endif()
    target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

function(quorvelle_precompile_headers)
    if(NOT QUORVELLE_PCH)
        return()
    endif()
    quorvelle_collect_targets(${PROJECT_SOURCE_DIR} targets)

    set(have_gtest FALSE)
    if(TARGET GTest::gtest)
        set(have_gtest TRUE)
        # Made with the flags of the test programs' own code.
        quorvelle_pch_donor(quorvelle_pch_gtest FALSE GTest::gtest)
        quorvelle_pch_donor(quorvelle_pch_gtest_qt TRUE GTest::gtest Qt6::Core)
        foreach(donor quorvelle_pch_gtest quorvelle_pch_gtest_qt)
            target_compile_options(${donor} PRIVATE ${QUORVELLE_TEST_COMPILE_OPTIONS})
            target_precompile_headers(${donor} PRIVATE ${quorvelle_pch_gtest})
        endforeach()
    endif()
    quorvelle_pch_donor(quorvelle_pch_widgets TRUE Qt6::Widgets)
    target_precompile_headers(quorvelle_pch_widgets PRIVATE ${quorvelle_pch_widgets})

    foreach(tgt IN LISTS targets)
        get_target_property(type ${tgt} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(dir ${tgt} SOURCE_DIR)
        # The benchmarks and fuzz targets keep their own flags.
        if(dir MATCHES "^${PROJECT_SOURCE_DIR}/(bench|fuzz)(/|$)")
            continue()
        endif()
        get_target_property(own ${tgt} PRECOMPILE_HEADERS)
        get_target_property(reused ${tgt} PRECOMPILE_HEADERS_REUSE_FROM)
        if(own OR reused)
            continue()
        endif()
        quorvelle_usage_closure(${tgt} closure)
        set(gtest FALSE)
        if(have_gtest AND type STREQUAL "EXECUTABLE")
            foreach(g GTest::gtest GTest::gtest_main GTest::GTest GTest::Main)
                if(g IN_LIST closure)
                    set(gtest TRUE)
                endif()
            endforeach()
        endif()
        set(qt FALSE)
        foreach(item IN LISTS closure)
            if(item MATCHES "^Qt6::")
                set(qt TRUE)
            endif()
        endforeach()
        if(gtest AND qt)
            target_precompile_headers(${tgt} REUSE_FROM quorvelle_pch_gtest_qt)
        elseif(gtest)
            target_precompile_headers(${tgt} REUSE_FROM quorvelle_pch_gtest)
        elseif("Qt6::Widgets" IN_LIST closure)
            target_precompile_headers(${tgt} REUSE_FROM quorvelle_pch_widgets)
        endif()
    endforeach()
endfunction()
