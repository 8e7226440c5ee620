# One place for the warning flags of our own targets. KM730S_WERROR (on in
# scripts/test.sh, so in CI) turns every warning in our code into an error.
option(KM730S_WERROR "Treat warnings in our code as errors" OFF)

function(km730s_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(KM730S_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
