#!/usr/bin/env bash
# The bash completions as installed: bash-completion loads each program's
# from the installed tree by the program's name, and the completions offer
# the options and, after an option, what its argument names (files, folders,
# nothing), in a folder made here so that the answers are known.
# usage: completion-test.sh BUILD_DIR CONFIG
set -euo pipefail

build=$1
config=$2
# shellcheck source=install-test-support.sh
. "$(dirname "$0")/install-test-support.sh"

installed=$(installIntoWork "$build" "$config")
[ -r /usr/share/bash-completion/bash_completion ] || fail "bash-completion is not installed (scripts/install-deps.sh test)"
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion

# Only the installed tree is searched.
export BASH_COMPLETION_USER_DIR=$work/none XDG_DATA_DIRS=$installed/share
for program in vorlank vorlank-dump; do
    __load_completion "$program" || fail "bash-completion finds no completion for $program"
    [[ $(complete -p "$program") == "complete -F _vorlank $program" ]] || fail "$program: $(complete -p "$program")"
done

mkdir -p "$work/files/tree/sys" "$work/files/trace"
touch "$work/files/machine.json" "$work/files/notes.txt"
cd "$work/files"

# The completions of LINE (the cursor at its end), one a line and sorted.
# The words are split as bash splits them: at blanks, and around "=".
completions() {
    local line=$1
    local -a words
    read -ra words <<<"${line//=/ = }"
    [[ $line == *[\ =] ]] && words+=("")
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMPREPLY=()
    _vorlank "${words[0]}" "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
}

dumpOptions="--capture --capture-ids --details --help --json --list --machine --mask-serials --path \
--problems --root --tree --version -d -h -s"
# LINE | the completions, space-separated
cases=(
    "vorlank --|--help --machine --no-watch --root --version"
    "vorlank -|--help --machine --no-watch --root --version -h"
    "vorlank-dump |$dumpOptions"
    "vorlank-dump --js|--json"
    "vorlank-dump --capture|--capture --capture-ids"
    "vorlank-dump --json --pro|--problems"
    "vorlank --machine |machine.json notes.txt trace tree"
    "vorlank-dump --machine m|machine.json"
    "vorlank-dump --machine=m|machine.json"
    "vorlank-dump --capture t|trace tree"
    "vorlank --root |trace tree"
    "vorlank-dump --root=tr|trace tree"
    "vorlank-dump --root tree/|tree/sys"
    "vorlank-dump -d |"
    "vorlank-dump -s |"
    "vorlank-dump --path |"
    "vorlank --version |"
)
for entry in "${cases[@]}"; do
    line=${entry%%|*}
    expected=$(tr ' ' '\n' <<<"${entry#*|}" | sed '/^$/d' | sort)
    got=$(completions "$line")
    [ "$got" = "$expected" ] || fail "'$line' completes to [$(echo $got)], not [$(echo $expected)]"
done
echo "ok: ${#cases[@]} completions"
