# One warning list for every target of the project.
set(MOSSBRIDGE_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wimplicit-fallthrough -Wmissing-declarations -Wformat=2)
if(MOSSBRIDGE_WERROR)
  list(APPEND MOSSBRIDGE_WARNINGS -Werror)
endif()

function(mossbridge_warnings target)
  target_compile_options(${target} PRIVATE ${MOSSBRIDGE_WARNINGS})
endfunction()
