# SPDX-License-Identifier: MIT
# bash completion for merrow-ls, merrow-attr and merrow-capture: options,
# directories and files, the devices (entries, names, labels) below the root,
# for merrow-attr the files of the device named and for merrow-capture its scan
# elements. Self-contained: needs no bash-completion helpers.

# The words of the line up to the cursor, split at blanks only (the entries'
# colon is a word break for bash): _merrow_words and, last, the current one.
_merrow_split() {
    local line=${COMP_LINE:0:COMP_POINT}
    read -r -a _merrow_words <<<"$line"
    [[ "$line" =~ [[:blank:]]$ ]] && _merrow_words+=("")
    _merrow_cur=${_merrow_words[${#_merrow_words[@]} - 1]}
    _merrow_prev=${_merrow_words[${#_merrow_words[@]} - 2]}
}

# Offers the lines of $1 that begin with the current word, as bash will put
# them after the word's last colon.
_merrow_reply() {
    local IFS=$'\n'
    COMPREPLY=($(compgen -W "$1" -- "$_merrow_cur"))
    if [[ "$_merrow_cur" == *:* ]]; then
        local i
        for i in "${!COMPREPLY[@]}"; do
            COMPREPLY[i]=${COMPREPLY[i]#"${_merrow_cur%:*}:"}
        done
    fi
}

_merrow_ls() {
    _merrow_split
    case "$_merrow_prev" in
        --root | --snapshot) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$_merrow_cur")); return ;;
    esac
    _merrow_reply $'--root\n--values\n--converted\n--json\n--escape\n--watch\n--snapshot\n--help'
}

# The directory of the device or trigger that $2 names below the root $1:
# its entry, its name or its label.
_merrow_device_dir() {
    local dir
    for dir in "$1"/bus/iio/devices/iio:device* "$1"/bus/iio/devices/trigger*; do
        [ -d "$dir" ] || continue
        if [ "${dir##*/}" = "$2" ] || [ "$(head -n 1 "$dir/name" 2>/dev/null)" = "$2" ] ||
           [ "$(head -n 1 "$dir/label" 2>/dev/null)" = "$2" ]; then
            echo "$dir"
            return
        fi
    done
}

_merrow_attr() {
    _merrow_split
    if [ "$_merrow_prev" = --root ]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$_merrow_cur"))
        return
    fi
    if [[ "$_merrow_cur" == -* ]]; then
        _merrow_reply $'--root\n--help'
        return
    fi
    local root=/sys positional=() i last=$((${#_merrow_words[@]} - 1))
    for ((i = 1; i < last; i++)); do
        case "${_merrow_words[i]}" in
            --root) root=${_merrow_words[i + 1]}; ((i++)) ;;
            --root=*) root=${_merrow_words[i]#--root=} ;;
            -*) ;;
            *) positional+=("${_merrow_words[i]}") ;;
        esac
    done
    local dir file candidates=""
    if [ ${#positional[@]} -eq 0 ]; then
        for dir in "$root"/bus/iio/devices/iio:device* "$root"/bus/iio/devices/trigger*; do
            [ -d "$dir" ] || continue
            candidates+="${dir##*/}"$'\n'
            [ -r "$dir/name" ] && candidates+="$(head -n 1 "$dir/name")"$'\n'
            [ -r "$dir/label" ] && candidates+="$(head -n 1 "$dir/label")"$'\n'
        done
    elif [ ${#positional[@]} -eq 1 ]; then
        dir=$(_merrow_device_dir "$root" "${positional[0]}")
        if [ -n "$dir" ]; then
            for file in "$dir"/*; do
                [ -f "$file" ] && candidates+="${file##*/}"$'\n'
            done
        fi
    fi
    _merrow_reply "$candidates"
}

# The scan elements of the device that $2 names below $1, without in_ and
# _en: voltage0, current3, timestamp.
_merrow_scan_elements() {
    local dir file name
    dir=$(_merrow_device_dir "$1" "$2")
    [ -n "$dir" ] || return
    for file in "$dir"/scan_elements/*_en "$dir"/buffer*/*_en; do
        [ -f "$file" ] || continue
        name=${file##*/}
        name=${name%_en}
        name=${name#in_}
        name=${name#out_}
        echo "$name"
    done
}

_merrow_capture() {
    _merrow_split
    local root=/sys device="" i last=$((${#_merrow_words[@]} - 1))
    for ((i = 1; i < last; i++)); do
        case "${_merrow_words[i]}" in
            --root) root=${_merrow_words[i + 1]} ;;
            --root=*) root=${_merrow_words[i]#--root=} ;;
            --device) device=${_merrow_words[i + 1]} ;;
            --device=*) device=${_merrow_words[i]#--device=} ;;
        esac
    done
    case "$_merrow_prev" in
        --root) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$_merrow_cur")); return ;;
        --dev) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$_merrow_cur")); return ;;
        --format) _merrow_reply $'csv\njson\nraw'; return ;;
        --device)
            local dir candidates=""
            for dir in "$root"/bus/iio/devices/iio:device*; do
                [ -d "$dir" ] || continue
                candidates+="${dir##*/}"$'\n'
                [ -r "$dir/name" ] && candidates+="$(head -n 1 "$dir/name")"$'\n'
            done
            _merrow_reply "$candidates"
            return ;;
        --channels)
            # After the last comma: the next element of the list.
            local done=${_merrow_cur%,*} elements
            elements=$(_merrow_scan_elements "$root" "$device")$'\nall'
            if [[ "$_merrow_cur" == *,* ]]; then
                local IFS=$'\n' element choices=""
                for element in $elements; do choices+="$done,$element"$'\n'; done
                _merrow_reply "$choices"
            else
                _merrow_reply "$elements"
            fi
            return ;;
        --samples | --buffer-length | --watermark | --trigger | --timeout) return ;;
    esac
    _merrow_reply $'--device\n--channels\n--samples\n--root\n--dev\n--buffer-length\n--watermark\n--trigger\n--timeout\n--scaled\n--format\n--help'
}

complete -F _merrow_ls merrow-ls
complete -F _merrow_attr merrow-attr
complete -F _merrow_capture merrow-capture
