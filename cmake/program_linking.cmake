# How the programs are linked. On Linux the C++ runtime (libstdc++, libgcc)
# goes into the program by default and the C library stays shared: the
# programs then need nothing beyond libc and start about as fast as /bin/true.
# MEMO_STATIC_PROGRAMS links everything in (cross-builds run under an
# emulator). Each is tried at configure time and dropped where it does not
# link; sanitizer builds never get either, since the sanitizer runtimes must
# stay shared.
#
# On Windows MEMO_STATIC_PROGRAMS is on unless the builder turns it off,
# whatever the toolchain file: a program that needs a DLL of its compiler's
# (libwinpthread-1.dll, libstdc++-6.dll) does not start where that DLL is
# missing. MinGW-w64 links with -static, with either thread model.
include(CheckCXXSourceCompiles)

if(WIN32)
  set(memo_static_default ON)
else()
  set(memo_static_default OFF)
endif()
option(MEMO_STATIC_PROGRAMS "Link dayrill and lumsift fully statically" ${memo_static_default})

# Whether a sanitizer is built in: the tests ask too.
if("${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "-fsanitize")
  set(memo_sanitized ON)
else()
  set(memo_sanitized OFF)
endif()

set(memo_program_link_options "")
if(memo_sanitized)
  message(STATUS "Sanitizer flags: dayrill and lumsift are linked against shared libraries")
else()
  if(MEMO_STATIC_PROGRAMS)
    set(memo_wanted_link_options -static)
  else()
    set(memo_wanted_link_options -static-libstdc++ -static-libgcc)
  endif()
  set(CMAKE_REQUIRED_LINK_OPTIONS ${memo_wanted_link_options})
  check_cxx_source_compiles("#include <string>\nint main(int c, char**) { return static_cast<int>(std::to_string(c).size()); }"
                            MEMO_LINKS_WITH_STATIC_RUNTIME)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(MEMO_LINKS_WITH_STATIC_RUNTIME)
    set(memo_program_link_options ${memo_wanted_link_options})
  else()
    message(STATUS "${memo_wanted_link_options} does not link here: dayrill and lumsift use shared libraries")
  endif()
endif()

# On POSIX systems every object is built, and the programs linked, with the
# hardening a Debian package gets from dpkg-buildflags: fortified C library
# calls (optimised builds only, where glibc can check them), a strong stack
# protector, read-only relocations bound at start-up, and position
# independence (PIE) unless fully static. Sanitizer builds check more than
# these and clash with fortified calls; Windows builds keep their runtime as
# it is (a stack protector there would need libssp).
set(memo_hardening_link_options "")
if(NOT WIN32 AND NOT memo_sanitized)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2> -fstack-protector-strong)
  set(memo_hardening_link_options -Wl,-z,relro -Wl,-z,now)
  if(NOT MEMO_STATIC_PROGRAMS)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  endif()
endif()

# Each function and object in a section of its own, and the sections that
# nothing reaches dropped at the link: the loader then maps, relocates and
# binds less of the programs and of the C++ runtime linked into them. A
# shared library nothing calls is not loaded either (clang++ names libm
# whether or not anything uses it).
set(memo_lean_link_options "")
if(NOT WIN32 AND NOT memo_sanitized)
  add_compile_options(-ffunction-sections -fdata-sections)
  set(memo_lean_link_options -Wl,--gc-sections -Wl,--as-needed)
  # The code a short run executes, laid out together, and the read-only data
  # beside the headers (start_up_text.ld, an addition to the linker's own
  # script): a short run takes fewer page faults. Where the linker's script
  # lacks the sections it names (not x86-64), the programs link without it.
  set(memo_start_up_text -Wl,-T,${CMAKE_CURRENT_LIST_DIR}/start_up_text.ld)
  set(CMAKE_REQUIRED_LINK_OPTIONS ${memo_start_up_text})
  check_cxx_source_compiles("int main() { return 0; }" MEMO_LINKS_WITH_START_UP_TEXT)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(MEMO_LINKS_WITH_START_UP_TEXT)
    list(APPEND memo_lean_link_options ${memo_start_up_text})
  endif()
endif()

# The programs, and every program built to run beside them (the tests).
function(memo_program target)
  target_link_options(${target} PRIVATE ${memo_program_link_options} ${memo_hardening_link_options}
                      ${memo_lean_link_options})
  if(MEMO_LINKS_WITH_START_UP_TEXT)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/start_up_text.ld)
  endif()
endfunction()
