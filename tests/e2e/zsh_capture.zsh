# Sourced by the interactive zsh that zsh_complete.zsh drives: compsys loaded with the
# fpath it is given, each match that a completion adds printed on a line of its own, and
# the end of a case marked.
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
