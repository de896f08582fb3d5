# The Debian package: `cpack -G DEB` in the build folder packs what `cmake --install` installs,
# under /usr. Its dependencies are computed: dpkg-shlibdeps finds the packages of the libraries
# the program links, and the packages of the Qt plugins it loads at run time (the X11 platform,
# printing) are asked of dpkg here, as no linker sees them. The MIME, desktop and icon caches
# are rebuilt by the triggers of shared-mime-info, desktop-file-utils and the icon theme, which
# dpkg runs when the package puts files into or takes them out of their folders.

set(OXVIEW_PACKAGE_MAINTAINER "OXView developers <oxview@localhost>" CACHE STRING
    "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME oxview)
set(CPACK_PACKAGE_VENDOR "OXView")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${OXVIEW_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "multiple-document viewer for TIFF, BMP, PCX, DCX, GIF, JPEG and PIC images")
set(CPACK_PACKAGE_DESCRIPTION
    "OXView opens image files, multi-page ones too, each in a window of its own inside one main
window, decodes them in the background and shows them as they arrive. It zooms, fits, rotates,
mirrors and aligns them, browses folders with a preview, and hands files opened from the
desktop to the copy already running.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The databases that make the menu entry, the image types and the icon known to the desktop, and
# the default CMYK profile for CMYK files without one of their own (without it they are shown by
# the plain formula).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "shared-mime-info, desktop-file-utils, hicolor-icon-theme, libgs-common")

# The Debian package holding `file`, or nothing when dpkg does not know it.
function(oxview_owning_package file out)
    set(${out} "" PARENT_SCOPE)
    find_program(DPKG_QUERY dpkg-query)
    if(NOT DPKG_QUERY OR NOT EXISTS "${file}")
        return()
    endif()
    get_filename_component(real "${file}" REALPATH)
    execute_process(COMMAND ${DPKG_QUERY} -S "${real}" OUTPUT_VARIABLE owner
                    RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(failed)
        # dpkg records the paths that packages ship, which may be the link's own.
        execute_process(COMMAND ${DPKG_QUERY} -S "${file}" OUTPUT_VARIABLE owner
                        RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    if(NOT failed AND owner MATCHES "^([^:, ]+)")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    endif()
endfunction()

function(oxview_target_file target out)
    set(${out} "" PARENT_SCOPE)
    if(TARGET ${target})
        get_target_property(location ${target} LOCATION)
        if(location)
            set(${out} "${location}" PARENT_SCOPE)
        endif()
    endif()
endfunction()

# Plugin packages that the Qt libraries do not already bring (on Debian 12 both plugins come with
# their libraries; elsewhere they may be packaged apart). A plugin is loaded only by the library
# it serves, so a library the linker left out, having no use for it, needs no plugin either.
set(linked_packages)
foreach(library Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Network)
    oxview_target_file(${library} file)
    oxview_owning_package("${file}" package)
    list(APPEND linked_packages ${package})
endforeach()
set(plugin_packages)
foreach(plugin Qt6::QXcbIntegrationPlugin Qt6::QCupsPrinterSupportPlugin)
    oxview_target_file(${plugin} file)
    oxview_owning_package("${file}" package)
    if(package AND NOT package IN_LIST linked_packages AND NOT package IN_LIST plugin_packages)
        list(APPEND plugin_packages ${package})
    endif()
endforeach()
list(JOIN plugin_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
