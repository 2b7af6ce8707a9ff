# The web build: Debian's emscripten, with the libraries scripts/web_deps.sh compiled for it
# found through their pkg-config files, never the system's own.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

get_filename_component(VISOGRAFT_WEB_DEPS "${CMAKE_CURRENT_LIST_DIR}/../../build-web/deps" ABSOLUTE)
set(VISOGRAFT_WEB_DEPS "${VISOGRAFT_WEB_DEPS}" CACHE PATH "The libraries compiled for WebAssembly")
list(APPEND CMAKE_FIND_ROOT_PATH "${VISOGRAFT_WEB_DEPS}")
set(ENV{PKG_CONFIG_LIBDIR} "${VISOGRAFT_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
