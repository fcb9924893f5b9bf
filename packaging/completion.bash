# bash completion for vorlank and vorlank-dump, installed under both names
# in share/bash-completion/completions, where bash-completion loads it the
# first time either program is completed.

_vorlank_options()
{
    case $1 in
    vorlank-dump)
        echo --machine --root --json --details --problems --tree --list -d -s --path \
            --capture --capture-ids --mask-serials -h --help --version
        ;;
    *)
        echo --machine --root --no-watch -h --help --version
        ;;
    esac
}

_vorlank()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
    --machine | --capture)
        _filedir
        return
        ;;
    --root)
        _filedir -d
        return
        ;;
    # IDs, bus and device numbers and port paths of a machine not yet
    # scanned: nothing to offer.
    -d | -s | --path)
        return
        ;;
    -h | --help | --version)
        return
        ;;
    esac
    $split && return

    COMPREPLY=($(compgen -W "$(_vorlank_options "${1##*/}")" -- "$cur"))
} &&
    complete -F _vorlank vorlank vorlank-dump
