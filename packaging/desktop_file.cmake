# The menu item, written from its template with the whole path of the installed kelvarn in TryExec= and Exec=:
# a desktop started without the games folder on PATH (a systemd user service, root's session, a prefix of the
# user's own) still finds the program, and keeps the item in its menu.
#
#   kelvarn_write_desktop_file(<template> <output> <program path>)
function(kelvarn_write_desktop_file template output program)
    # A desktop entry's strings hold no control characters.
    string(ASCII 1 first)
    string(ASCII 31 last)
    string(ASCII 127 delete)
    if(program MATCHES "[${first}-${last}${delete}]")
        message(FATAL_ERROR "A menu item cannot name a program whose path holds a control character: ${program}")
    endif()
    # Exec= is a command line: a path holding one of its reserved characters goes in double quotes, inside
    # which " ` $ and \ are escaped with a backslash; % starts a field code, so it is doubled.
    set(exec "${program}")
    if(exec MATCHES "[ \"'\\\\<>~|&;$*?#()`]")
        string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
        set(exec "\"${exec}\"")
    endif()
    string(REPLACE "%" "%%" exec "${exec}")
    # Both keys are strings of the desktop entry file, in which a backslash is written \\.
    string(REPLACE "\\" "\\\\" KELVARN_DESKTOP_EXEC "${exec}")
    string(REPLACE "\\" "\\\\" KELVARN_DESKTOP_TRY_EXEC "${program}")
    configure_file("${template}" "${output}" @ONLY)
endfunction()
