# Usage: zsh -f zsh_complete.zsh ROOT LINE...
# Completes each LINE with Tab in an interactive zsh on a pseudo-terminal, its compsys
# loaded from zsh's default fpath under ROOT first and as it is after, the way a user's zsh
# would load files installed there. Prints the file the completion of solfara comes from,
# then for each LINE the words offered, blank-separated, on a line of their own.
zmodload zsh/zpty
root=$1
shift
rooted=($root${^fpath} $fpath)
export zsh_fpath=${(pj:\n:)rooted}
zpty shell zsh -f -i
# Each command's output, read up to its end and the next command line's marker (see
# zsh_capture.zsh): the next keys are typed only then.
zpty -w shell "PS1=; zsh_fpath=(\${(f)zsh_fpath}); source ${(q)0:A:h}/zsh_capture.zsh; case_end"
zpty -r -m shell out '*END-OF-CASE*KEYS-READ*' || exit 1
zpty -w shell 'print -r -- ${(U):-from} ${^fpath}/_solfara(N[1]); case_end'
zpty -r -m shell out '*END-OF-CASE*KEYS-READ*' || exit 1
print -r -- ${${(M)${(f)out//$'\r'}:#FROM *}#FROM }
for line; do
  zpty -w -n shell "$line"$'\t\C-u'
  zpty -w shell case_end
  zpty -r -m shell out '*END-OF-CASE*KEYS-READ*' || exit 1
  print -r -- ${${(M)${(f)out//$'\r'}:#offered:*}#offered:}
done
zpty -d shell
