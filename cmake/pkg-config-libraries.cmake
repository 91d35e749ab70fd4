# Libraries found through pkg-config, as imported targets.
#
#   testar_pkg_config_library(TARGET MODULE...)
#
# defines the imported target TARGET with every compile and link flag of the
# pkg-config MODULEs (REQUIRED: configuring fails when one is missing). In a
# native build they come from the build machine's .pc files (Debian's -dev
# packages). In the Windows cross build they come only from the .pc files of
# the static MinGW-w64 builds that scripts/windows-deps makes, named by
# TESTAR_WINDOWS_PKG_CONFIG_LIBDIR (what that script prints; no other folder
# is searched), and are those of a static link (`pkg-config --static`: the
# private libraries and compile flags too, in the order that links).

find_package(PkgConfig REQUIRED)

if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(TESTAR_WINDOWS_PKG_CONFIG_LIBDIR "" CACHE STRING
      "The pkg-config folders of the static MinGW-w64 libraries (printed by scripts/windows-deps)")
  if(NOT TESTAR_WINDOWS_PKG_CONFIG_LIBDIR)
    message(FATAL_ERROR "The Windows cross build takes its libraries from scripts/windows-deps: "
                        "configure it with scripts/setup --windows, or pass "
                        "-DTESTAR_WINDOWS_PKG_CONFIG_LIBDIR=\"$(scripts/windows-deps)\"")
  endif()
  # pkg-config runs only while configuring: these hold for every search below.
  set(ENV{PKG_CONFIG_LIBDIR} "${TESTAR_WINDOWS_PKG_CONFIG_LIBDIR}")
  set(ENV{PKG_CONFIG_PATH} "")
  unset(ENV{PKG_CONFIG_SYSROOT_DIR})
  set(PKG_CONFIG_USE_CMAKE_PREFIX_PATH OFF)
endif()

# The link items of a static link with the libraries named in `libraries`
# (names from -l flags, in order), looked up in the folders `dirs` (from -L
# flags): a library found there by its full path, so that a target is linked
# again when it changes; any other (the system's) by its name.
function(testar_static_link_items out libraries dirs)
  set(items)
  foreach(name IN LISTS libraries)
    set(item ${name})
    foreach(dir IN LISTS dirs)
      if(EXISTS ${dir}/lib${name}.a)
        set(item ${dir}/lib${name}.a)
        break()
      endif()
    endforeach()
    list(APPEND items ${item})
  endforeach()
  set(${out} ${items} PARENT_SCOPE)
endfunction()

function(testar_pkg_config_library target)
  string(MAKE_C_IDENTIFIER "testar_pc_${target}" found)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    pkg_check_modules(${found} REQUIRED ${ARGN})
    testar_static_link_items(link_items "${${found}_STATIC_LIBRARIES}" "${${found}_STATIC_LIBRARY_DIRS}")
    set_target_properties(${target} PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES "${${found}_STATIC_INCLUDE_DIRS}"
      INTERFACE_COMPILE_OPTIONS "${${found}_STATIC_CFLAGS_OTHER}"
      INTERFACE_LINK_LIBRARIES "${link_items};${${found}_STATIC_LDFLAGS_OTHER}")
  else()
    pkg_check_modules(${found} REQUIRED IMPORTED_TARGET ${ARGN})
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::${found})
  endif()
endfunction()
