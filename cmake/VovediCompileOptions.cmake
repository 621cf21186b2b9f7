# Warning and sanitizer flags for our own targets only (generated Qt sources are left alone
# where Qt's own code trips a warning).
function(vovedi_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # String concatenation builds once, a connect cannot narrow a value silently, and an API Qt
  # deprecated before 6.4 fails the build.
  target_compile_definitions(${target} PRIVATE
    QT_NO_KEYWORDS
    QT_USE_QSTRINGBUILDER
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_DISABLE_DEPRECATED_UP_TO=0x060400)
  # The application spells every QString's encoding. Tests and benchmarks (which set
  # VOVEDI_ASCII_LITERALS_ALLOWED) compare with plain literals, as gtest's macros need.
  if(NOT VOVEDI_ASCII_LITERALS_ALLOWED)
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII)
  endif()
endfunction()

if(VOVEDI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
