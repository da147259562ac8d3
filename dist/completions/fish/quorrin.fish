# fish completion for quorrin, the desktop program: files to open
complete -c quorrin -F
