# shellcheck shell=bash
# The project's files as git knows them, the uncommitted changes included, without build folders: sourced, not
# run.
#
#   copy_source_tree FROM TO     copies the files of the tree FROM into the folder TO, made if missing
copy_source_tree() {
    mkdir -p "$2"
    (cd "$1" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --no-recursion) |
        tar -xf - -C "$2"
}
