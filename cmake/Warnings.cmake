# Warnings are applied per target so third-party headers (included as SYSTEM) stay quiet.
function(morevanth_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
