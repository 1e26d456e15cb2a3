# Sourced by the interactive zsh that zsh_complete.zsh drives: compsys loaded with the
# fpath it is given, each match that a completion adds printed on a line of its own, the
# end of a case marked, and each new command line marked once the line editor reads keys.
fpath=($zsh_fpath)
autoload -Uz compinit
compinit -u -D

# compsys builds its lists with -O, -A and -D, which add nothing; only the other calls are
# the matches offered.
compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)* ]]; then
    builtin compadd "$@"
    return
  fi
  local -a added
  builtin compadd -A added "$@"
  print -rl -- '' "offered:"${^added}
  builtin compadd "$@"
}

# The marker after a case; typed as the function's name, so its echo never matches.
case_end() {
  print -r -- ${(U):-end-of-case}
}

# Until the line editor has set the terminal raw, the terminal itself edits what is typed:
# it takes Ctrl+U as its own line kill and holds the rest back until a line end, and zsh
# leaves the terminal so as long as typed keys wait. A case's keys are typed only after this
# marker, which the line editor prints once it reads keys one by one.
zle-line-init() {
  print -rn -- ${(U):-keys-read}
}
zle -N zle-line-init
