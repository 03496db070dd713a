#!/bin/bash
# Runs a command as on a machine with only the runtime packages of the speech
# libraries (libspeechd2, libespeak-ng1): the dynamic loader finds
# libspeechd.so.2 and libespeak-ng.so.1, but not the unversioned names
# libspeechd.so and libespeak-ng.so, which are links of the -dev packages.
#
#   versioned_names_only.sh LAYER_DIR COMMAND [ARG...]
#
# A bind mount cannot hide a symbolic link (it follows the link), so each
# folder that holds an unversioned link gets an overlay in a private mount
# namespace, its upper layer on a tmpfs mounted at LAYER_DIR (an empty
# folder), and the links are removed in the overlay. As root a private mount
# namespace will do; another user gets a user namespace of its own, in which
# it may mount both. Before COMMAND runs the loader is asked for each name;
# when the links cannot be hidden so, or a versioned name is lost with them,
# it says why on standard error and exits 125 without running COMMAND.
set -u
readonly UNVERSIONED="libspeechd.so libespeak-ng.so"
readonly VERSIONED="libspeechd.so.2 libespeak-ng.so.1"

cannot() {
    echo "versioned_names_only: cannot hide the unversioned library names: $*" >&2
    exit 125
}

# True when the loader resolves the bare NAME to a file, as dlopen does for a
# program that has no search path of its own for it.
loader_finds() {
    LD_TRACE_LOADED_OBJECTS=1 LD_PRELOAD=$1 /bin/true 2>/dev/null |
        grep -q "^[[:space:]]*${1//./\\.} => /"
}

# Inside the namespace: overlay each folder of the -l arguments, remove the
# links, check, and become COMMAND.
if [ "${1:-}" = --inside ]; then
    layers=$2
    shift 2
    folders=()
    while [ "$1" = -l ]; do
        folders+=("$2")
        shift 2
    done
    mount -t tmpfs pointer-herald-layers "$layers" || cannot "no tmpfs at $layers"
    for i in "${!folders[@]}"; do
        folder=${folders[i]}
        mkdir "$layers/upper$i" "$layers/work$i" || cannot "no layer folders in $layers"
        mount -t overlay pointer-herald-overlay \
            -o "lowerdir=$folder,upperdir=$layers/upper$i,workdir=$layers/work$i" "$folder" ||
            cannot "overlayfs refused to mount over $folder"
        for name in $UNVERSIONED; do
            if [ -e "$folder/$name" ] || [ -L "$folder/$name" ]; then
                rm -f -- "$folder/$name" || cannot "cannot remove $folder/$name in the overlay"
            fi
        done
    done
    for name in $UNVERSIONED; do
        ! loader_finds "$name" || cannot "the loader still finds $name"
    done
    for name in $VERSIONED; do
        loader_finds "$name" || cannot "the loader no longer finds $name"
    done
    exec "$@"
fi

[ $# -ge 2 ] || { echo "usage: $0 LAYER_DIR COMMAND [ARG...]" >&2; exit 2; }
layers=$1
shift
[ -d "$layers" ] || cannot "no folder $layers"
# Every folder where the loader's cache has an unversioned name.
folder_args=()
for name in $UNVERSIONED; do
    while read -r path; do
        folder=$(realpath "$(dirname "$path")")
        [[ " ${folder_args[*]} " == *" $folder "* ]] || folder_args+=(-l "$folder")
    done < <(ldconfig -p | awk -v name="$name" '$1 == name { print $NF }')
done
namespace=(unshare -m --propagation private)
[ "$(id -u)" -eq 0 ] || namespace=(unshare -r -m --propagation private)
"${namespace[@]}" true || cannot "$(id -un) gets no private mount namespace (${namespace[*]})"
exec "${namespace[@]}" "$0" --inside "$layers" "${folder_args[@]}" "$@"
