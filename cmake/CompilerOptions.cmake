# Warnings, warnings as errors and the sanitizers, in the spelling of the compiler at hand;
# also included by the Windows compile check.
if(MSVC)
    # /utf-8: the sources hold Russian texts in UTF-8, which MSVC would read in the ANSI code page.
    add_compile_options(/W4 /utf-8 /permissive-)
    if(DBUPDATE_WARNINGS_AS_ERRORS)
        add_compile_options(/WX)
    endif()
    if(DBUPDATE_SANITIZE)
        # MSVC has AddressSanitizer only.
        add_compile_options(/fsanitize=address)
    endif()
else()
    add_compile_options(-Wall -Wextra)
    if(DBUPDATE_WARNINGS_AS_ERRORS)
        add_compile_options(-Werror)
    endif()
    if(DBUPDATE_SANITIZE)
        add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
            -fno-sanitize-recover=undefined)
        add_link_options(-fsanitize=address,undefined)
    endif()
endif()
