# Bash completion for vantorel-cli: the commands, each command's options, file names after the
# options that take a file and folder names after --out. It needs nothing but bash itself.

_vantorel_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev= option i
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash breaks "--out=DIR" at the "=", so the option is the word before it.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W 'http page --help -h --version' -- "$cur")
        return
    fi

    # Each command's options: --cacert and -H may be given again, the others are offered while not
    # yet given.
    local once many=
    case ${COMP_WORDS[1]} in
    http)
        once='--document --decoded --timeout --har --insecure --as --method --user-agent --compare'
        many='--cacert -H'
        ;;
    page)
        once='--out --timeout --check-links --link-timeout --chromium'
        ;;
    *) return ;;
    esac
    for ((i = 2; i < COMP_CWORD; i++)); do
        # After "--" comes the address only.
        [[ ${COMP_WORDS[i]} == -- ]] && return
    done

    case $prev in
    --document | --decoded | --har | --cacert | --chromium)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    --out)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
        ;;
    --as)
        mapfile -t COMPREPLY < <(compgen -W 'design browser crawler' -- "$cur")
        return
        ;;
    --compare)
        mapfile -t COMPREPLY < <(compgen -W 'browser,crawler design,browser design,crawler' -- "$cur")
        return
        ;;
    --method)
        mapfile -t COMPREPLY < <(compgen -W 'GET HEAD' -- "$cur")
        return
        ;;
    --timeout | --link-timeout | -H | --user-agent)
        return
        ;;
    esac

    [[ $cur == -* ]] || return
    local offered=$many
    for option in $once; do
        for ((i = 2; i < COMP_CWORD; i++)); do
            [[ ${COMP_WORDS[i]} == "$option" ]] && continue 2
        done
        offered+=" $option"
    done
    mapfile -t COMPREPLY < <(compgen -W "$offered --help --version" -- "$cur")
}
complete -F _vantorel_cli vantorel-cli
