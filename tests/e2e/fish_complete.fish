# Usage: fish fish_complete.fish LINE...
# Completes each LINE as fish does at Tab, loading the completion of solfara from its own
# search path. Prints the file that completion comes from, then for each LINE the words
# offered, blank-separated, on a line of their own.
set -l from
for folder in $fish_complete_path
    if test -e $folder/solfara.fish
        set from $folder/solfara.fish
        break
    end
end
echo $from
for line in $argv
    echo (complete --do-complete $line | string split --fields 1 \t)
end
