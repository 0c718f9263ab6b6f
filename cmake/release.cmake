# How the shipped libraries are linked: reproducibly, stripped with their debug
# information kept in ZEB_DIST_DIR/debug/, and on Linux with no dependency but glibc.

# Build paths stay out of the files, so that any checkout builds the same bytes.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
add_compile_options(-ffunction-sections -fdata-sections)
if(WIN32)
  # Built for size: each Windows library keeps within a budget of 512 KiB, and what they
  # do is bound by the disk, not by the code (the benchmarks run on the Linux build).
  add_compile_options(-Os)
  # No link time in the header, and a base address that does not hang on the output path.
  add_link_options(-Wl,--no-insert-timestamp -Wl,--disable-auto-image-base)
endif()

# zeb_release_runtime(TARGET): links a library as the ones handed to hosts are linked.
function(zeb_release_runtime target)
  if(ZEB_SANITIZE OR ZEB_TSAN)
    return()
  endif()
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  # The terminate handler's message names types as they are mangled
  # (runtime/demangler_stand_in.cpp).
  target_link_options(${target} PRIVATE -Wl,--wrap=__cxa_demangle)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:zeb_demangler_stand_in>)
  if(NOT WIN32)
    # The C++ runtime goes inside, hidden; what it needs of a newer glibc comes from
    # runtime/glibc_baseline.cpp, and runtime/runtime_release.cpp frees what it holds.
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL
                        -Wl,--wrap=pthread_once -Wl,--wrap=__pthread_key_create)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:zeb_static_runtime>)
  endif()
endfunction()

# zeb_release_library(TARGET): a library handed to hosts, linked so and then stripped.
function(zeb_release_library target)
  zeb_release_runtime(${target})
  if(ZEB_SANITIZE OR ZEB_TSAN)
    return()
  endif()
  set(debug "${ZEB_DIST_DIR}/debug/$<TARGET_FILE_NAME:${target}>.debug")
  # objcopy stamps a rewritten PE file with SOURCE_DATE_EPOCH, else with the time of day:
  # 0 keeps the linker's empty stamp.
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ZEB_DIST_DIR}/debug"
    COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${target}> ${debug}
    COMMAND ${objcopy} --strip-all --add-gnu-debuglink=${debug} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
