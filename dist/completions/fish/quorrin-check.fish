# fish completion for quorrin-check
complete -c quorrin-check -l format -x -a 'text tsv json jsonl sarif' -d 'Output form'
complete -c quorrin-check -l fail-on -x -a 'error warning' -d 'Severity from which a finding makes the exit status 1'
complete -c quorrin-check -l profile -x -a 'baseline' -d 'Also check a profile'"'"'s rules'
complete -c quorrin-check -s r -l recursive -d 'Check folders recursively'
complete -c quorrin-check -s j -x -d 'Check N files at a time'
complete -c quorrin-check -s h -l help -d 'Show the help'
complete -c quorrin-check -l version -d 'Show the version'
