# SPDX-License-Identifier: MIT
# Where data.txt is installed: the file that an administrator edits is in
# the configuration folder, PREFIX/etc, or /etc for the prefix /usr; the
# programs read it through a link beside them. Included when configuring,
# for the package, and when installing, where the prefix is chosen
# (cmake --install --prefix, cpack).

# velmora_data_file(PREFIX OUT): the file's place under PREFIX.
function(velmora_data_file prefix out)
    if(prefix STREQUAL "/usr")
        set(${out} /etc/velmora-civs/data.txt PARENT_SCOPE)
    else()
        set(${out} ${prefix}/etc/velmora-civs/data.txt PARENT_SCOPE)
    endif()
endfunction()

# velmora_install_data_file(SOURCE LINKS PROGRAM_DIR): installs SOURCE as the
# file, and beside the programs in PROGRAM_DIR an absolute link to it, made
# in the folder LINKS.
function(velmora_install_data_file source links program_dir)
    velmora_data_file(${CMAKE_INSTALL_PREFIX} file)
    cmake_path(GET file PARENT_PATH folder)
    file(INSTALL ${source} DESTINATION ${folder})
    file(MAKE_DIRECTORY ${links})
    file(CREATE_LINK ${file} ${links}/data.txt SYMBOLIC)
    file(INSTALL ${links}/data.txt DESTINATION ${CMAKE_INSTALL_PREFIX}/${program_dir})
endfunction()
