# One place for the warning flags of our own targets.
function(km730s_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
