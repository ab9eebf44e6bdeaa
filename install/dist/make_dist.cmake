# Fills the distribution folder: the installer, its form library and Kelvarn without their symbols and debug
# information (every install keeps a copy of the installer and its library), the script, README and icons as
# they are, each data file compressed when that makes it smaller. A compressed file keeps its own name: the installer
# expands whatever holds compressed data.
#
# Variables: DIST_FOLDER, INSTALL_PROGRAM, FORM_LIBRARY (which the installer opens beside itself),
# KELVARN_PROGRAM (may be empty), KELVARN_ICON (the launcher's picture kelvarn.png, may be empty),
# KELVARN_ICON_FOLDER (the icons kelvarn-<size>.png, which the installer puts into the user's icon theme; may be
# empty), DATA_FOLDER (holding tutor/ and sound/), MANIFEST, README, MSCOMPRESS (may be empty: the data then
# ships uncompressed), STRIP (may be empty: the programs then ship as built).
cmake_minimum_required(VERSION 3.25)

set(work_folder ${DIST_FOLDER}.work)
file(MAKE_DIRECTORY ${DIST_FOLDER})

# The script, the README and the icon: copied with their permission bits and time stamps, only when changed.
function(ship_as_is source)
    file(COPY ${source} DESTINATION ${DIST_FOLDER})
endfunction()

# A program or library, written as target without its symbols and debug information (strip's options OPTION)
# only when the source is newer.
function(ship_stripped source target option)
    if(EXISTS ${target} AND NOT ${source} IS_NEWER_THAN ${target})
        return()
    endif()
    if(STRIP)
        execute_process(COMMAND ${STRIP} ${option} -o ${target}.part ${source} RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${STRIP} failed on ${source}")
        endif()
    else()
        file(COPY_FILE ${source} ${target}.part)
    endif()
    file(CHMOD ${target}.part PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
         WORLD_READ WORLD_EXECUTE)
    file(RENAME ${target}.part ${target})
    file(TOUCH_NOCREATE ${target}) # newer than its source from now on
endfunction()

# One data file: the smaller of its compressed form and itself, written only when the source is newer.
function(ship_data source target)
    if(EXISTS ${target} AND NOT ${source} IS_NEWER_THAN ${target})
        return()
    endif()
    set(chosen ${source})
    if(MSCOMPRESS)
        get_filename_component(name ${source} NAME)
        file(REMOVE_RECURSE ${work_folder})
        file(MAKE_DIRECTORY ${work_folder})
        file(COPY_FILE ${source} ${work_folder}/${name})
        execute_process(COMMAND ${MSCOMPRESS} ${name} WORKING_DIRECTORY ${work_folder}
                        RESULT_VARIABLE result)
        if(NOT result EQUAL 0 OR NOT EXISTS ${work_folder}/${name}_)
            message(FATAL_ERROR "mscompress failed on ${source}")
        endif()
        file(SIZE ${source} plain_size)
        file(SIZE ${work_folder}/${name}_ packed_size)
        if(packed_size LESS plain_size)
            set(chosen ${work_folder}/${name}_)
        endif()
    endif()
    file(COPY_FILE ${chosen} ${target}.part)
    file(RENAME ${target}.part ${target})
    file(TOUCH_NOCREATE ${target}) # newer than its source from now on
endfunction()

# A data folder: every file of the source folder shipped, files no longer there removed.
function(ship_data_folder folder)
    file(MAKE_DIRECTORY ${DIST_FOLDER}/${folder})
    file(GLOB sources LIST_DIRECTORIES false ${DATA_FOLDER}/${folder}/*)
    set(shipped "")
    foreach(source IN LISTS sources)
        get_filename_component(name ${source} NAME)
        ship_data(${source} ${DIST_FOLDER}/${folder}/${name})
        list(APPEND shipped ${name})
    endforeach()
    file(GLOB targets LIST_DIRECTORIES false ${DIST_FOLDER}/${folder}/*)
    foreach(target IN LISTS targets)
        get_filename_component(name ${target} NAME)
        if(NOT name IN_LIST shipped)
            file(REMOVE ${target})
        endif()
    endforeach()
endfunction()

# The installer is built under another name and ships as "install".
get_filename_component(form_library_name ${FORM_LIBRARY} NAME)
ship_stripped(${INSTALL_PROGRAM} ${DIST_FOLDER}/install --strip-all)
ship_stripped(${FORM_LIBRARY} ${DIST_FOLDER}/${form_library_name} --strip-unneeded)
ship_as_is(${MANIFEST})
ship_as_is(${README})
if(KELVARN_PROGRAM)
    ship_stripped(${KELVARN_PROGRAM} ${DIST_FOLDER}/kelvarn --strip-all)
endif()
if(KELVARN_ICON)
    ship_as_is(${KELVARN_ICON}) # a PNG is compressed already
endif()
if(KELVARN_ICON_FOLDER)
    file(GLOB icons LIST_DIRECTORIES false ${KELVARN_ICON_FOLDER}/kelvarn-*.png)
    file(MAKE_DIRECTORY ${DIST_FOLDER}/icons)
    file(COPY ${icons} DESTINATION ${DIST_FOLDER}/icons)
endif()
ship_data_folder(tutor)
ship_data_folder(sound)
file(REMOVE_RECURSE ${work_folder})
